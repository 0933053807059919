// The recent-workspaces list and its file form, "recent_workspaces.json".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wren::recent_workspaces {

inline constexpr std::string_view recent_workspaces_file_name = "recent_workspaces.json";

struct RecentWorkspacesData {
  std::vector<std::string> workspaces;  // newest first

  friend bool operator==(const RecentWorkspacesData&, const RecentWorkspacesData&) = default;
};

std::string recent_workspaces_to_json(const RecentWorkspacesData& data);
// Throws WrenError (JsonError) with the reader's message.
RecentWorkspacesData recent_workspaces_from_json(std::string_view text);

}  // namespace wren::recent_workspaces

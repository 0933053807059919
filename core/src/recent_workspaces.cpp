/*
 * Turns the recent-workspaces list into JSON and back. One record declaration drives both
 * directions, so the "workspaces" key is written and read alike.
 */
#include "recent_workspaces.hpp"

#include "json/record.hpp"

WREN_JSON_RECORD(wren::recent_workspaces::RecentWorkspacesData, "RecentWorkspacesData",
                 field("workspaces", &T::workspaces));

namespace wren::recent_workspaces {

std::string recent_workspaces_to_json(const RecentWorkspacesData& data) { return json::encode(data); }

RecentWorkspacesData recent_workspaces_from_json(std::string_view text) {
  return json::decode<RecentWorkspacesData>(text);
}

}  // namespace wren::recent_workspaces

// The open note's backlinks and the workspace's tag index, each refreshed 0.4 s after the last
// request on a worker, with only the newest request's result applied (a quick switch of notes
// never shows the previous note's backlinks); and the tag selected in the sidebar.
#pragma once

#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/refresh_slot.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

// The core's two queries, run on a worker; a query that throws counts as no result.
struct LinkIndexBackend {
  std::function<std::vector<wrenfold_core::Backlink>(const std::string& root, const std::string& path)> backlinks;
  std::function<std::vector<wrenfold_core::TagEntry>(const std::string& root)> tags;
};

LinkIndexBackend sessionLinkIndexBackend(std::shared_ptr<wrenfold_core::DocumentSession> session);

class BacklinksModel : public std::enable_shared_from_this<BacklinksModel> {
 public:
  static std::shared_ptr<BacklinksModel> create(BackgroundServices services, LinkIndexBackend backend);

  // Without a root or a path the list empties at once.
  void refreshBacklinks(const std::optional<std::string>& root, const std::optional<std::string>& path);
  // Without a root the index empties and the selection clears at once.
  void refreshTagIndex(const std::optional<std::string>& root);
  void toggleTag(const std::string& tag);
  void clearSelectedTag();

  const std::vector<wrenfold_core::Backlink>& backlinks() const { return backlinks_; }
  const std::vector<wrenfold_core::TagEntry>& tagIndex() const { return tagIndex_; }
  const std::optional<std::string>& selectedTag() const { return selectedTag_; }
  // None while no tag is selected; an empty set when the index has no entry for the selected tag.
  std::optional<std::set<std::string>> selectedTagPaths() const;

  sigc::signal<void()> changed;

 private:
  BacklinksModel(BackgroundServices services, LinkIndexBackend backend);
  void setBacklinks(std::vector<wrenfold_core::Backlink> backlinks);
  void setTagIndex(std::vector<wrenfold_core::TagEntry> index);

  LinkIndexBackend backend_;
  RefreshSlot backlinksSlot_;
  RefreshSlot tagsSlot_;
  std::vector<wrenfold_core::Backlink> backlinks_;
  std::vector<wrenfold_core::TagEntry> tagIndex_;
  std::optional<std::string> selectedTag_;
};

}  // namespace wren::app

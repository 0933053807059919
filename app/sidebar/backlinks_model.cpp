/*
 * Holds the backlinks of the current note, the tag index and the selected tag, and emits changed
 * when they are updated. Refreshes are handed to two request slots whose results come back through
 * setBacklinks() and setTagIndex(). A missing root or path skips the query and clears the data at
 * once.
 */
#include "sidebar/backlinks_model.hpp"

#include <algorithm>
#include <chrono>

namespace wren::app {

namespace core = wrenfold_core;
using namespace std::chrono_literals;

// The session is held weakly: a refresh still waiting must not keep a closed window's note claimed.
LinkIndexBackend sessionLinkIndexBackend(std::shared_ptr<core::DocumentSession> session) {
  std::weak_ptr<core::DocumentSession> weak = session;
  return {[weak](const std::string& root, const std::string& path) {
            auto s = weak.lock();
            return s ? s->getBacklinks(root, path) : std::vector<core::Backlink>{};
          },
          [weak](const std::string& root) {
            auto s = weak.lock();
            return s ? s->getTagIndex(root) : std::vector<core::TagEntry>{};
          }};
}

namespace {

// A failed query is not reported: it shows as an empty list.
template <class Query>
auto orEmpty(const Query& query) -> decltype(query()) {
  // The empty braces build whatever list type the query returns, so one helper serves both
  // queries.
  try {
    return query();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

// Refreshing calls shared_from_this(), which needs a shared_ptr owner, so instances are made here.
std::shared_ptr<BacklinksModel> BacklinksModel::create(BackgroundServices services, LinkIndexBackend backend) {
  return std::shared_ptr<BacklinksModel>(new BacklinksModel(services, std::move(backend)));
}

// With a slot for each list, cancelling a backlinks refresh leaves a pending tag refresh alone.
BacklinksModel::BacklinksModel(BackgroundServices services, LinkIndexBackend backend)
    : backend_(std::move(backend)), backlinksSlot_(services, 400ms), tagsSlot_(services, 400ms) {}

void BacklinksModel::refreshBacklinks(const std::optional<std::string>& root, const std::optional<std::string>& path) {
  // Cancelled before the check for missing values, so that an earlier request is also dropped when
  // the list is being cleared; otherwise its result could refill it.
  backlinksSlot_.cancel();
  if (!root || !path) {
    setBacklinks({});
    return;
  }
  // The query works on its own copies of the backend function, root and path, and does not touch
  // the model's members.
  backlinksSlot_.request(
      shared_from_this(),
      [query = backend_.backlinks, root = *root, path = *path] { return orEmpty([&] { return query(root, path); }); },
      [](BacklinksModel& self, std::vector<core::Backlink> found) { self.setBacklinks(std::move(found)); });
}

void BacklinksModel::refreshTagIndex(const std::optional<std::string>& root) {
  tagsSlot_.cancel();
  if (!root) {
    // Cleared before setTagIndex(), which emits changed, so listeners see the selection and the
    // index go together.
    selectedTag_.reset();
    setTagIndex({});
    return;
  }
  tagsSlot_.request(
      shared_from_this(), [query = backend_.tags, root = *root] { return orEmpty([&] { return query(root); }); },
      [](BacklinksModel& self, std::vector<core::TagEntry> index) { self.setTagIndex(std::move(index)); });
}

void BacklinksModel::setBacklinks(std::vector<core::Backlink> backlinks) {
  backlinks_ = std::move(backlinks);
  changed.emit();
}

void BacklinksModel::setTagIndex(std::vector<core::TagEntry> index) {
  tagIndex_ = std::move(index);
  // A tag no note carries any more cannot stay selected.
  if (selectedTag_ && std::none_of(tagIndex_.begin(), tagIndex_.end(),
                                   [&](const core::TagEntry& entry) { return entry.tag == *selectedTag_; })) {
    selectedTag_.reset();
  }
  changed.emit();
}

// Choosing the selected tag again deselects it; another tag replaces it, so at most one is
// selected.
void BacklinksModel::toggleTag(const std::string& tag) {
  if (selectedTag_ == tag) {
    selectedTag_.reset();
  } else {
    selectedTag_ = tag;
  }
  changed.emit();
}

void BacklinksModel::clearSelectedTag() {
  selectedTag_.reset();
  changed.emit();
}

// Nothing means no tag is selected, whereas an empty set means the selected tag has no entry in
// the index. The latter can occur because toggleTag() accepts a tag without looking it up.
std::optional<std::set<std::string>> BacklinksModel::selectedTagPaths() const {
  if (!selectedTag_) return std::nullopt;
  const auto entry = std::find_if(tagIndex_.begin(), tagIndex_.end(),
                                  [&](const core::TagEntry& e) { return e.tag == *selectedTag_; });
  if (entry == tagIndex_.end()) return std::set<std::string>{};
  return std::set<std::string>(entry->paths.begin(), entry->paths.end());
}

}  // namespace wren::app

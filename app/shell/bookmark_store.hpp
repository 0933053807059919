// Paths of the files and folders the user picked, kept between launches in "bookmarks.json"
// (a path → Base64 bookmark map). Here a bookmark is the path itself and access is always
// granted, so a stored path opens again as long as it exists.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace wren::app {

class BookmarkStore {
 public:
  // The folder is $WREN_BOOKMARK_DIR when set, else `defaultFolder` (the data directory).
  static BookmarkStore& shared(const std::filesystem::path& defaultFolder);
  static std::filesystem::path chooseFolder(const std::filesystem::path& defaultFolder);

  explicit BookmarkStore(std::filesystem::path folder);

  void saveBookmark(const std::string& path);
  std::optional<std::string> startAccessing(const std::string& path);
  bool hasBookmark(const std::string& path) const { return bookmarks_.contains(path); }
  void stopAccessing(const std::string& path) { active_.erase(path); }

 private:
  std::filesystem::path file_;
  std::map<std::string, std::string> bookmarks_;
  std::map<std::string, std::string> active_;
};

}  // namespace wren::app

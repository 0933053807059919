// What a check of the open file against the disk found.
#pragma once

#include <string>
#include <variant>

namespace wren::external_change {

// The file's bytes equal what this core last read or wrote (or a workspace restore is running).
struct Unchanged {
  bool operator==(const Unchanged&) const = default;
};
// The document has no file yet.
struct Untitled {
  bool operator==(const Untitled&) const = default;
};
struct Modified {
  std::string disk_content;
  bool local_dirty = false;  // the window held unsaved edits at the time of the check
  bool operator==(const Modified&) const = default;
};
struct Deleted {
  bool operator==(const Deleted&) const = default;
};
// The file exists but cannot be used; `message` is a sentence for the user.
struct Unreadable {
  std::string message;
  bool operator==(const Unreadable&) const = default;
};

// Wire order: Unchanged, Untitled, Modified, Deleted, Unreadable.
using DiskChange = std::variant<Unchanged, Untitled, Modified, Deleted, Unreadable>;

}  // namespace wren::external_change

namespace wren {
using external_change::DiskChange;
}

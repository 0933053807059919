// A small tmpfs a test mounts to run out of space, when it runs with the right to mount.
#pragma once

#include <filesystem>
#include <string>

namespace wren::testing {

class SmallDisk {
 public:
  // Mounts a tmpfs of `size` (mount(8) syntax, "1m") at `at`, creating the folder.
  SmallDisk(const std::filesystem::path& at, const std::string& size);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  // Takes every free byte with a file named "filler".
  void fill() const;

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

}  // namespace wren::testing

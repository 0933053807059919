/*
 * Mounts a tmpfs when running as root and detaches it on destruction, but only if the mount
 * succeeded.
 */
#include "small_disk.hpp"

#include <sys/mount.h>
#include <unistd.h>

#include <fstream>

namespace wren::testing {

SmallDisk::SmallDisk(const std::filesystem::path& at, const std::string& size) : at_(at) {
  std::filesystem::create_directories(at_);
  mounted_ = ::geteuid() == 0 && ::mount("tmpfs", at_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
}

// Call this only when mounted() is true; otherwise the folder lies on the real disk, which would
// be filled.
void SmallDisk::fill() const {
  std::ofstream filler(at_ / "filler", std::ios::binary);
  std::string block(4096, 'f');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
}

}  // namespace wren::testing

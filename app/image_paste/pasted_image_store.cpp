/*
 * Creates the folder, then tries one name after another until a create succeeds, and returns the
 * name it took. A create that returns false means trying the next name; an exception ends the
 * search.
 */
#include "image_paste/pasted_image_store.hpp"

#include <glib.h>

#include <system_error>

#include "support/atomic_file.hpp"

namespace wren::app {

namespace {

constexpr int kLastNumberedName = 99;

std::string randomLowercaseUuid() {
  // GLib hands over an allocated string, so it is copied before being freed.
  gchar* uuid = g_uuid_string_random();
  std::string text(uuid);
  g_free(uuid);
  return text;
}

}  // namespace

std::string storePastedImage(const std::filesystem::path& folder, std::string_view extension, std::string_view bytes,
                             int64_t secondsSinceEpoch) {
  std::error_code error;
  // A folder that already exists is no error here.
  std::filesystem::create_directories(folder, error);
  if (error) throw std::system_error(error, "create the assets folder");
  const std::string base = "pasted-" + std::to_string(secondsSinceEpoch);
  const std::string dotExtension = "." + std::string(extension);
  // The existence test and the write are one step: a name taken meanwhile is passed over.
  for (int n = 1; n <= kLastNumberedName; ++n) {
    const std::string name = n == 1 ? base + dotExtension : base + "-" + std::to_string(n) + dotExtension;
    if (createFileAtomically(folder / name, bytes)) return name;
  }
  // Reached once 99 names are taken; a successful create or an exception ends it.
  for (;;) {
    const std::string name = base + "-" + randomLowercaseUuid() + dotExtension;
    if (createFileAtomically(folder / name, bytes)) return name;
  }
}

}  // namespace wren::app

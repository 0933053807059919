// What the About window shows: name, version, description, the shipped open-source components
// with their versions, and the copyright line of the current year.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace wren::app {

struct AboutInfo {
  std::string name;
  std::string version;
  std::string description;
  // (component, version), in display order.
  std::vector<std::pair<std::string, std::string>> acknowledgements;
  std::string copyright;
};

// `version` empty shows an em dash; `year` is the clock's current year.
AboutInfo aboutInfo(const std::string& version, int year);

}  // namespace wren::app

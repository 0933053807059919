// Every icon the app names is found in the Adwaita icon theme it depends on, and no image is made
// from a text that GTK would read as a file path. Both read the app's own sources, so an icon
// added anywhere is checked.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtk_support.hpp"

namespace wren::app {
namespace {

namespace fs = std::filesystem;

// The app's source files, tests left out.
std::vector<fs::path> appSources() {
  std::vector<fs::path> sources;
  const fs::path root = WREN_APP_DIR;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".hpp")) continue;
    if (fs::relative(path, root).begin()->string() == "tests") continue;
    sources.push_back(path);
  }
  return sources;
}

std::string textOf(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where `pattern` matches in the sources, as "file:line: match".
std::vector<std::string> matchesIn(const std::vector<fs::path>& sources, const std::regex& pattern) {
  std::vector<std::string> found;
  for (const auto& source : sources) {
    const std::string text = textOf(source);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
      const auto line = std::count(text.begin(), text.begin() + it->position(), '\n') + 1;
      found.push_back(fs::relative(source, WREN_APP_DIR).string() + ":" + std::to_string(line) + ": " + it->str());
    }
  }
  return found;
}

// Every theme icon the sources name: each is a literal ending in "-symbolic".
std::set<std::string> iconNamesIn(const std::vector<fs::path>& sources) {
  std::set<std::string> names;
  const std::regex literal(R"re("([a-z0-9-]+-symbolic)")re");
  for (const auto& source : sources) {
    const std::string text = textOf(source);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), literal); it != std::sregex_iterator(); ++it) {
      names.insert((*it)[1].str());
    }
  }
  return names;
}

class IconNamesGui : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::startGtk(); }
};

TEST_F(IconNamesGui, EveryIconTheAppNamesIsInTheAdwaitaTheme) {
  const auto names = iconNamesIn(appSources());
  ASSERT_GT(names.size(), 30u) << "the scan found too few icon names to be reading the sources";
  auto theme = Gtk::IconTheme::get_for_display(Gdk::Display::get_default());
  theme->set_theme_name("Adwaita");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    auto icon = theme->lookup_icon(name, 16, 1, Gtk::TextDirection::NONE, Gtk::IconLookupFlags(0));
    ASSERT_TRUE(icon);
    auto file = icon->get_file();
    // A missing icon comes back as GTK's own broken-image icon, from its resources.
    const std::string path = file ? file->get_path() : "";
    EXPECT_NE(path.find("/icons/Adwaita/"), std::string::npos) << "found at \"" << path << "\"";
  }
}

TEST_F(IconNamesGui, NoImageIsMadeFromAText) {
  // Gtk::Image's constructor from a text reads a file; a name goes through iconImage.
  const std::regex fromText(
      R"(Gtk::Image\s*>\s*\(\s*(Glib::ustring|std::string|")|Gtk::Image\s*(\w+\s*)?[({]\s*(Glib::ustring|std::string|"))");
  const auto found = matchesIn(appSources(), fromText);
  std::string listed;
  for (const auto& place : found) listed += "\n  " + place;
  EXPECT_TRUE(found.empty()) << "images made from a text:" << listed;
}

}  // namespace
}  // namespace wren::app

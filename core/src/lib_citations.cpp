// The facade's bibliography and citation-style operations.
#include "error.hpp"
#include "log.hpp"
#include "lib.hpp"
#include "preferences/store.hpp"

namespace wren {
namespace {

// Takes an already parsed bibliography: a file that fails to load throws in the caller first, and
// the one loaded before stays in place.
uint32_t replace_bibliography(AppState& app, citations::Bibliography loaded) {
  // Counted before the move, which may leave `loaded` without its entries.
  const auto count = static_cast<uint32_t>(loaded.size());
  *app.bibliography.lock() = std::move(loaded);
  return count;
}

}  // namespace

uint32_t WrenCore::set_bibliography(const std::string& path) const {
  // Parsed before the lock is taken, so renders go on meanwhile.
  const uint32_t count = replace_bibliography(*app_, citations::Bibliography::from_biblatex_file(path));
  // Reached only once the file has loaded, so a path that fails to parse is not stored.
  preferences::update_preferences(app_->preferences,
                                  [&](preferences::UserPreferences& p) { p.bibliography_path = path; });
  return count;
}

uint32_t WrenCore::reload_bibliography() const {
  const auto path = preferences::load_preferences(app_->preferences.path).bibliography_path;
  if (!path) throw WrenError::generic("No bibliography configured.");
  return replace_bibliography(*app_, citations::Bibliography::from_biblatex_file(*path));
}

void WrenCore::clear_bibliography() const {
  // The lock is a temporary released at the end of this statement, so it is not held during the
  // preference write.
  app_->bibliography.lock()->reset();
  try {
    preferences::update_preferences(
        app_->preferences, [](preferences::UserPreferences& p) { p.bibliography_path.reset(); });
  } catch (const WrenError& e) {
    // A WrenError here is logged, not passed on: the bibliography is already dropped, but the old
    // path may stay stored for reload_bibliography to find.
    log::logger()->warn("clear bibliography preference: {}", e.display());
  }
}

void WrenCore::set_citation_style(const std::string& style) const {
  // Checked before the write, so an unknown name leaves the stored style as it was.
  if (!citations::CslStyle::from_name(style)) {
    throw WrenError::generic("Unknown citation style: " + style);
  }
  preferences::update_preferences(app_->preferences,
                                  [&](preferences::UserPreferences& p) { p.citation_style = style; });
}

citations::CslStyle WrenCore::citation_style() const { return current_citation_style(*app_); }

std::vector<std::string> WrenCore::available_citation_styles() const {
  std::vector<std::string> names;
  for (citations::CslStyle style : citations::CslStyle::all()) names.emplace_back(style.name());
  return names;
}

}  // namespace wren

#include "shell/about_info.hpp"

namespace wren::app {

AboutInfo aboutInfo(const std::string& version, int year) {
  return {
      "Wrenfold",
      version.empty() ? "\u2014" : version,
      "Continuous version history that syncs through your own git remote \u2014 never lose a word.",
      // The versions of the web components the app bundles (web/package.json pins them).
      {{"Monaco Editor", "0.58.0"}, {"Prism", "1.30.0"}, {"KaTeX", "0.18.9"}, {"Mermaid", "12.0.0"}},
      "\u00a9 " + std::to_string(year) + " The Wrenfold developers",
  };
}

}  // namespace wren::app

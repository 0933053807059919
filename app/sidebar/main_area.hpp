// What the sidebar's main area shows: the first case that holds decides.
#pragma once

#include <string_view>

namespace wren::app {

enum class SidebarMainArea { tagFiles, searchResults, tree, empty };

// A selected tag wins even when no file carries it; then search text; then the folder's tree.
constexpr SidebarMainArea chooseMainArea(bool tagSelected, std::string_view searchText, bool hasTree) {
  if (tagSelected) return SidebarMainArea::tagFiles;
  if (!searchText.empty()) return SidebarMainArea::searchResults;
  if (hasTree) return SidebarMainArea::tree;
  return SidebarMainArea::empty;
}

}  // namespace wren::app

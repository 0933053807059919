// The widget names of the sidebar, shared by its views and their tests.
#pragma once

namespace wren::app::sidebar_names {

// GTK also uses a widget's name as its CSS id, so changing one of these strings can affect style
// rules as well as lookups.
inline constexpr const char* kSidebar = "rt.sidebar";
inline constexpr const char* kSearch = "rt.sidebar.search";
inline constexpr const char* kHistorySwitch = "rt.sidebar.searchHistory";
inline constexpr const char* kTree = "rt.sidebar.tree";
// Shared by each row widget of the tree, so it does not identify a single row.
inline constexpr const char* kTreeRow = "rt.sidebar.treeRow";
inline constexpr const char* kResults = "rt.sidebar.results";
inline constexpr const char* kBacklinks = "rt.sidebar.backlinks";
inline constexpr const char* kTags = "rt.sidebar.tags";
inline constexpr const char* kTagFiles = "rt.sidebar.tagFiles";
inline constexpr const char* kEmpty = "rt.sidebar.empty";
inline constexpr const char* kOpenFolder = "rt.sidebar.openFolder";
inline constexpr const char* kRefresh = "rt.sidebar.refresh";

}  // namespace wren::app::sidebar_names

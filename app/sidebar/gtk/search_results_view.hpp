// The sidebar's search results: the Files, In Documents and In History sections the results
// call for, or "No results".
#pragma once

#include <gtkmm.h>

#include <tuple>

#include <functional>
#include <optional>
#include <utility>

#include "sidebar/search_results.hpp"

namespace wren::app {

struct SearchResultActions {
  std::function<void(const std::string& path)> open;
  std::function<void(const std::string& path, const std::string& commitHash)> restore;
};

class SearchResultsView : public Gtk::Stack {
 public:
  explicit SearchResultsView(SearchResultActions actions);
  // `accent` (a theme hex text) marks the matches.
  void show(const WorkspaceSearchResults& results, bool searchingHistory, const std::string& accent);

 private:
  void addFiles(const WorkspaceSearchResults& results);
  void addDocuments(const WorkspaceSearchResults& results, const std::string& accent);
  void addHistory(const WorkspaceSearchResults& results);
  void addHeader(const ResultsSection& section, int top);

  SearchResultActions actions_;
  // What the list shows now: the same results again rebuild nothing, so a click in progress
  // is never lost to a rebuilt row.
  std::optional<std::tuple<WorkspaceSearchResults, bool, std::string>> shown_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box list_{Gtk::Orientation::VERTICAL};
  Gtk::Box none_{Gtk::Orientation::VERTICAL, 8};
};

}  // namespace wren::app

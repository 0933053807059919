/*
 * Renders workspace search results as a stack of two pages, a scrolled list and a placeholder. The
 * entry point is show(): it compares its inputs with those last rendered and, if they differ,
 * empties the list, asks resultsSections which sections apply, and appends a header and rows for
 * each. Rows hold their own copies of paths and hashes and report clicks through the callbacks in
 * actions_, so the view itself opens and restores nothing.
 */
#include "sidebar/gtk/search_results_view.hpp"

#include "history/version_history_model.hpp"
#include "sidebar/gtk/sidebar_rows.hpp"
#include "sidebar/highlighted_snippet.hpp"
#include "sidebar/sidebar_names.hpp"
#include "support/file_name.hpp"
#include "support/hex_color.hpp"

namespace wren::app {

namespace {

// Builds Pango markup with the matched run bold and in the accent colour. Each run is escaped
// separately, because the snippet is plain text and a raw ampersand or angle bracket would be
// parsed as markup: with D matched in R&D, the ampersand turns into an entity and the bold D
// follows. An empty match adds no span.
std::string snippetMarkup(const wrenfold_core::ContentSearchHit& hit, const std::string& accent) {
  const SnippetRuns runs = highlightedSnippet(hit.snippet, hit.matchStart, hit.matchEnd);
  std::string markup = Glib::Markup::escape_text(runs.before);
  if (!runs.match.empty()) {
    markup += "<b><span foreground=\"" + hexString(colorFromHex(accent)) + "\">" + Glib::Markup::escape_text(runs.match) +
              "</span></b>";
  }
  return markup + Glib::Markup::escape_text(runs.after);
}

}  // namespace

SearchResultsView::SearchResultsView(SearchResultActions actions) : actions_(std::move(actions)) {
  set_name(sidebar_names::kResults);
  list_.set_margin_top(4);
  list_.set_margin_bottom(4);
  scroll_.set_child(list_);
  scroll_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroll_.set_vexpand(true);
  fillEmptyState(none_, "system-search-symbolic", "No results");
  // These page names are the ones show() passes to set_visible_child.
  add(scroll_, "list");
  add(none_, "none");
}

void SearchResultsView::show(const WorkspaceSearchResults& results, bool searchingHistory, const std::string& accent) {
  auto wanted = std::make_tuple(results, searchingHistory, accent);
  // Before the first call shown_ is empty and equals nothing, so that call builds the list. The
  // accent is part of the comparison because its colour is written into the snippet markup: the
  // same results under a new accent need new rows.
  if (shown_ == wanted) return;
  shown_ = std::move(wanted);
  clearBox(list_);
  const auto sections = resultsSections(results, searchingHistory);
  if (sections.empty()) {
    set_visible_child("none");
    return;
  }
  for (const auto& section : sections) {
    addHeader(section, section.kind == ResultsSection::Kind::files ? 8 : 12);
    switch (section.kind) {
      case ResultsSection::Kind::files: addFiles(results); break;
      case ResultsSection::Kind::documents: addDocuments(results, accent); break;
      case ResultsSection::Kind::history: addHistory(results); break;
    }
  }
  set_visible_child("list");
}

void SearchResultsView::addHeader(const ResultsSection& section, int top) {
  Gtk::Label& header = dimmedLabel(section.header, "heading");
  header.set_margin_top(top);
  header.set_margin_start(12);
  header.set_margin_bottom(4);
  list_.append(header);
  for (const auto& notice : section.notices) {
    Gtk::Label& label = dimmedLabel(notice);
    label.set_wrap(true);
    label.set_margin_start(12);
    label.set_margin_end(12);
    label.set_margin_bottom(4);
    list_.append(label);
  }
}

void SearchResultsView::addFiles(const WorkspaceSearchResults& results) {
  for (const auto& node : results.files) {
    auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    label->append(fileLabel(node.name));
    Gtk::Label& relative = dimmedLabel(node.relativePath);
    // 19 is the 13 pixel icon plus the 6 pixel spacing used by fileLabel, which puts the path
    // under the name and not under the icon.
    relative.set_margin_start(19);
    label->append(relative);
    list_.append(hoverRow(*label, [this, path = node.absolutePath] { actions_.open(path); }));
  }
}

void SearchResultsView::addDocuments(const WorkspaceSearchResults& results, const std::string& accent) {
  for (const auto& file : results.content.files) {
    Gtk::Box& title = fileLabel(file.fileName);
    title.set_margin_start(12);
    title.set_margin_top(2);
    list_.append(title);
    for (const auto& hit : file.hits) {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
      Gtk::Label& line = dimmedLabel(std::to_string(hit.lineNumber), "monospace");
      // 24 is a minimum width, so short numbers share one column with their last digits aligned,
      // while a longer number widens its own row.
      line.set_size_request(24, -1);
      line.set_xalign(1);
      line.set_valign(Gtk::Align::START);
      auto* snippet = Gtk::make_managed<Gtk::Label>();
      snippet->set_markup(snippetMarkup(hit, accent));
      snippet->set_xalign(0);
      snippet->set_wrap(true);
      // The line limit takes effect only on a label that both wraps and ellipsizes, so these three
      // settings belong together.
      snippet->set_lines(2);
      snippet->set_ellipsize(Pango::EllipsizeMode::END);
      snippet->add_css_class("caption");
      row->append(line);
      row->append(*snippet);
      // Only the file's path is passed on, so all hits of one file make the same call.
      Gtk::Button& button = hoverRow(*row, [this, path = file.path] { actions_.open(path); });
      button.set_margin_start(12);
      list_.append(button);
    }
  }
}

// results.history must hold a value here; show() comes this way only for a history section. Unlike
// a file or a document hit, an entry is not a clickable row: only its button acts.
void SearchResultsView::addHistory(const WorkspaceSearchResults& results) {
  for (const auto& hit : results.history->hits) {
    auto* entry = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
    entry->set_margin_start(12);
    entry->set_margin_end(12);
    entry->set_margin_top(4);
    entry->set_margin_bottom(4);
    auto* title = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    Gtk::Box& name = fileLabel(fileNameOf(hit.filePath));
    name.set_hexpand(true);
    title->append(name);
    if (hit.deletedSince) {
      auto* removed = Gtk::make_managed<Gtk::Label>();
      removed->set_markup("<span foreground=\"#e66100\" weight=\"600\" size=\"small\">removed</span>");
      title->append(*removed);
    }
    entry->append(*title);
    entry->append(dimmedLabel(VersionHistoryModel::formatTimestamp(hit.commitTimestamp)));
    Gtk::Label& snippet = dimmedLabel(hit.snippet);
    // dimmedLabel already ellipsizes, so wrapping is all that is missing for the limit of two
    // lines to apply.
    snippet.set_lines(2);
    snippet.set_wrap(true);
    entry->append(snippet);
    auto* restore = Gtk::make_managed<Gtk::Button>("Restore this version");
    restore->add_css_class("flat");
    restore->set_halign(Gtk::Align::START);
    restore->signal_clicked().connect(
        [this, path = hit.filePath, hash = hit.commitHash] { actions_.restore(path, hash); });
    entry->append(*restore);
    list_.append(*entry);
  }
}

}  // namespace wren::app

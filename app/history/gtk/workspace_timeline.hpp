// The timeline's workspace scope: every folder's versions in one list, newest first, built only
// as rows scroll into view, each with its Restore… (disabled while a preview or restore runs).
// It presents the restore preview sheet while the model holds a preview and raises "Restore
// stopped" with the failure.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>

#include "history/gtk/deferred_drop.hpp"
#include "history/gtk/restore_preview_sheet.hpp"
#include "history/workspace_history_model.hpp"

namespace wren::app {

class WorkspaceTimeline : public Gtk::Box {
 public:
  // `summarise(from, to)`: the rows' summary buttons; none shows no such buttons.
  using Summarise = std::function<void(const std::string& from, const std::optional<std::string>& to)>;
  WorkspaceTimeline(std::shared_ptr<WorkspaceHistoryModel> model, Gtk::Window& parent, Summarise summarise = nullptr);
  ~WorkspaceTimeline() override;

  unsigned listedCount() const { return items_->get_n_items(); }
  RestorePreviewSheet* previewSheet() { return sheet_.get(); }
  void restore(unsigned index);

 private:
  void refill();
  void followRestore();
  void setupRow(const Glib::RefPtr<Gtk::ListItem>& item);
  void bindRow(const Glib::RefPtr<Gtk::ListItem>& item);

  std::shared_ptr<WorkspaceHistoryModel> model_;
  Gtk::Window& parent_;
  Summarise summarise_;
  Gtk::Box empty_{Gtk::Orientation::VERTICAL, 8};
  Gtk::Label truncated_{"Showing the most recent history. Older history exists but isn't shown."};
  Glib::RefPtr<Gtk::StringList> items_ = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::SignalListItemFactory> factory_ = Gtk::SignalListItemFactory::create();
  Gtk::ListView list_;
  Gtk::ScrolledWindow scroller_;
  std::unique_ptr<RestorePreviewSheet> sheet_;
  DeferredDrop<RestorePreviewSheet> closingSheet_;
  sigc::connection changed_;
};

}  // namespace wren::app

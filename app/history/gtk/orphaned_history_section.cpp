/*
 * Lists histories whose folders are gone and lets the user point each at a new place. The buttons
 * only call the model; its change signal then leads back to follow(), which rebuilds everything
 * shown from the model's state. The model is shared, so a scan started from one section also
 * updates any other section on the same model. At the end the section is wrapped as a settings
 * group.
 */
#include "history/gtk/orphaned_history_section.hpp"

#include "platform/gtk_dialogs.hpp"

namespace wren::app {

OrphanedHistorySection::OrphanedHistorySection(std::shared_ptr<OrphanedHistoryModel> model)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 6), model_(std::move(model)) {
  set_name("rt.orphans.section");
  header_.add_css_class("heading");
  header_.set_xalign(0);
  check_.set_name("rt.orphans.check");
  check_.set_halign(Gtk::Align::START);
  check_.signal_clicked().connect([this] { model_->scan(); });
  error_.set_name("rt.orphans.error");
  error_.add_css_class("error");
  error_.add_css_class("caption");
  error_.set_wrap(true);
  error_.set_xalign(0);
  rows_.set_name("rt.orphans.rows");
  none_.set_name("rt.orphans.none");
  none_.set_xalign(0);
  none_.add_css_class("caption");
  none_.add_css_class("dim-label");
  explanation_.set_wrap(true);
  explanation_.set_xalign(0);
  explanation_.add_css_class("caption");
  explanation_.add_css_class("dim-label");
  append(header_);
  append(check_);
  append(error_);
  append(rows_);
  append(none_);
  append(explanation_);
  changed_ = model_->changed.connect([this] { follow(); });
  follow();
}

// The shared model can outlive this section, so its signal must stop calling here.
OrphanedHistorySection::~OrphanedHistorySection() { changed_.disconnect(); }

// Redraws the whole section, rows included. The button is disabled during a scan, so a second scan
// can't be started from it.
void OrphanedHistorySection::follow() {
  check_.set_label(model_->isScanning() ? "Checking\u2026" : "Check for Orphaned History\u2026");
  check_.set_sensitive(!model_->isScanning());
  error_.set_text(model_->errorMessage().value_or(""));
  error_.set_visible(model_->errorMessage().has_value());
  while (Gtk::Widget* row = rows_.get_first_child()) rows_.remove(*row);
  // The rows were emptied above, so nothing is doubled: going from three orphans to two leaves two
  // rows, not five.
  for (const auto& orphan : model_->orphans()) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    row->set_name("rt.orphans.row");
    row->set_margin_top(2);
    row->set_margin_bottom(2);
    auto* path = Gtk::make_managed<Gtk::Label>(orphan.recordedPath);
    // Cutting at the start keeps the end of the path, where the folder's own name stands.
    path->set_ellipsize(Pango::EllipsizeMode::START);
    path->set_xalign(0);
    path->add_css_class("caption");
    auto* facts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    std::string said = versionCountText(orphan.commitCount);
    // The last save is added only when there is text for it; otherwise the version count stands
    // alone, with no trailing space.
    if (const auto saved = lastSavedText(orphan.lastCommitTimestamp)) said += " " + *saved;
    auto* detail = Gtk::make_managed<Gtk::Label>(said);
    detail->set_name("rt.orphans.detail");
    detail->add_css_class("caption");
    detail->add_css_class("dim-label");
    detail->set_hexpand(true);
    detail->set_xalign(0);
    auto* relink = Gtk::make_managed<Gtk::Button>("Relink\u2026");
    relink->add_css_class("caption");
    relink->set_name("rt.orphans.relink");
    // The id is copied into the handler, because the next change may replace both the list and
    // this row.
    relink->signal_clicked().connect([this, id = orphan.shadowId] {
      // Outside a window there is nothing to put the folder chooser over, so the click does
      // nothing.
      auto* window = dynamic_cast<Gtk::Window*>(get_root());
      if (!window) return;
      chooseFolder(*window, "Select this folder's new location", "Relink",
                   [model = model_, id](std::optional<std::string> folder) {
        if (folder) model->relink(id, *folder);
      });
    });
    facts->append(*detail);
    facts->append(*relink);
    row->append(*path);
    row->append(*facts);
    rows_.append(*row);
  }
  explanation_.set_visible(!model_->orphans().empty());
  none_.set_visible(model_->foundNone());
}

namespace {

// Histories are the process's, not the workspace's: the section shows with or without one.
class OrphanedHistorySettings : public SettingsSection {
 public:
  // The section is a managed widget, so its GTK container owns it and this object keeps only the
  // group's pointer.
  explicit OrphanedHistorySettings(std::shared_ptr<OrphanedHistoryModel> model)
      : group_(groupHosting(*Gtk::make_managed<OrphanedHistorySection>(std::move(model)))) {}
  GtkWidget* group() override { return group_; }
  void setHasWorkspace(bool) override {}

 private:
  GtkWidget* group_;
};

}  // namespace

// Takes a share of the model, which the section then holds for as long as it lives.
std::unique_ptr<SettingsSection> orphanedHistorySettings(std::shared_ptr<OrphanedHistoryModel> model) {
  return std::make_unique<OrphanedHistorySettings>(std::move(model));
}

}  // namespace wren::app

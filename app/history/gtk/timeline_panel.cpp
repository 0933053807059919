#include "history/gtk/timeline_panel.hpp"

#include "platform/gtk_dialogs.hpp"

namespace wren::app {

namespace {

// What a row holds: its labels, and the version index it shows (the list item's string).
struct TimelineRow : Gtk::Box {
  TimelineRow() : Gtk::Box(Gtk::Orientation::VERTICAL, 2) {
    title.set_xalign(0);
    title.set_ellipsize(Pango::EllipsizeMode::END);
    title.set_name("rt.history.message");
    time.set_xalign(0);
    time.add_css_class("caption");
    time.add_css_class("dim-label");
    for (Gtk::Button* button : {&viewDiff, &restore}) {
      button->add_css_class("flat");
      button->add_css_class("caption");
    }
    viewDiff.set_name("rt.history.viewDiff");
    restore.set_name("rt.history.restore");
    actions.append(time);
    actions.append(viewDiff);
    actions.append(restore);
    append(title);
    append(actions);
    set_margin(6);
  }
  Gtk::Label title;
  Gtk::Label time;
  Gtk::Box actions{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Button viewDiff{"View Diff"};
  Gtk::Button restore{"Restore"};
  unsigned index = 0;
};

}  // namespace

TimelinePanel::TimelinePanel(std::shared_ptr<VersionHistoryModel> model, Gtk::Window& parent,
                             AppearanceModel& appearance)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 6), model_(std::move(model)), parent_(parent), appearance_(appearance) {
  set_name("rt.history.panel");
  message_.set_placeholder_text("Describe this version");
  message_.set_hexpand(true);
  message_.set_name("rt.history.message.entry");
  commit_.set_sensitive(false);
  message_.signal_changed().connect([this] { commit_.set_sensitive(!message_.get_text().empty()); });
  message_.signal_activate().connect([this] { commitTyped(); });
  commit_.signal_clicked().connect([this] { commitTyped(); });
  commitRow_.append(message_);
  commitRow_.append(commit_);
  commitRow_.set_margin(6);
  problem_.set_wrap(true);
  problem_.set_xalign(0);
  problem_.set_name("rt.history.problem");
  problem_.add_css_class("error");
  problem_.set_visible(false);
  factory_->signal_setup().connect(sigc::mem_fun(*this, &TimelinePanel::setupRow));
  factory_->signal_bind().connect(sigc::mem_fun(*this, &TimelinePanel::bindRow));
  list_.set_model(Gtk::NoSelection::create(items_));
  list_.set_factory(factory_);
  list_.set_name("rt.history.list");
  scroller_.set_child(list_);
  scroller_.set_vexpand(true);
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  empty_.add_css_class("dim-label");
  auto* unsavedLabel = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* unsavedText = Gtk::make_managed<Gtk::Label>("View Unsaved Changes");
  unsavedText->set_hexpand(true);
  unsavedText->set_xalign(0);
  unsavedLabel->append(*Gtk::make_managed<Gtk::Image>(Glib::ustring("document-edit-symbolic")));
  unsavedLabel->append(*unsavedText);
  unsavedLabel->append(*Gtk::make_managed<Gtk::Image>(Glib::ustring("go-next-symbolic")));
  unsaved_.set_child(*unsavedLabel);
  unsaved_.set_name("rt.history.viewUnsaved");
  unsaved_.set_margin_start(6);
  unsaved_.set_margin_end(6);
  unsaved_.signal_clicked().connect([this] { viewUnsavedChanges(); });
  append(commitRow_);
  append(unsaved_);
  append(problem_);
  append(empty_);
  truncated_.set_wrap(true);
  truncated_.set_justify(Gtk::Justification::CENTER);
  truncated_.add_css_class("caption");
  truncated_.add_css_class("dim-label");
  truncated_.set_margin_top(12);
  truncated_.set_margin_bottom(12);
  truncated_.set_margin_start(8);
  truncated_.set_margin_end(8);
  append(scroller_);
  append(truncated_);
  set_size_request(220, -1);
  changed_ = model_->changed.connect([this] { refill(); });
  documentChanged_ = model_->documentChanged.connect([this] { followDocument(); });
  refill();
  followDocument();
}

TimelinePanel::~TimelinePanel() {
  changed_.disconnect();
  documentChanged_.disconnect();
}

void TimelinePanel::followDocument() {
  // The window may be taking its widgets apart already.
  if (!unsaved_.gobj()) return;
  unsaved_.set_visible(model_->documentHasUnsavedChanges());
}

void TimelinePanel::refill() {
  const auto& versions = model_->fileHistory();
  std::vector<Glib::ustring> indices;
  indices.reserve(versions.size());
  for (size_t i = 0; i < versions.size(); ++i) indices.push_back(std::to_string(i));
  items_->splice(0, items_->get_n_items(), indices);
  empty_.set_visible(versions.empty() && !model_->loading());
  truncated_.set_visible(model_->fileHistoryTruncated());
  truncated_.set_text("Showing the most recent " + std::to_string(versions.size()) +
                      " versions. Older history exists but isn't shown.");
}

void TimelinePanel::setupRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* row = Gtk::make_managed<TimelineRow>();
  row->restore.signal_clicked().connect([this, row] { restore(row->index); });
  row->viewDiff.signal_clicked().connect([this, row] { viewDiff(row->index); });
  item->set_child(*row);
}

void TimelinePanel::bindRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* row = dynamic_cast<TimelineRow*>(item->get_child());
  auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
  if (!row || !text) return;
  row->index = static_cast<unsigned>(std::stoul(text->get_string().raw()));
  const auto& versions = model_->fileHistory();
  if (row->index >= versions.size()) return;
  row->title.set_text(versions[row->index].message);
  row->time.set_text(VersionHistoryModel::formatTimestamp(versions[row->index].timestamp));
}

void TimelinePanel::commitTyped() {
  const std::string typed = message_.get_text();
  if (typed.empty()) return;
  const auto outcome = model_->commit(typed);
  if (outcome.kind == VersionHistoryModel::Outcome::Kind::failed) {
    // The message stays for another try.
    showProblem(outcome.error);
    return;
  }
  showProblem({});
  message_.set_text("");
}

void TimelinePanel::restore(unsigned index) {
  const auto& versions = model_->fileHistory();
  if (index >= versions.size()) return;
  const std::string hash = versions[index].hash;
  const auto outcome = model_->revertToCommit(hash);
  if (outcome.kind == VersionHistoryModel::Outcome::Kind::needsConfirmation) {
    const UnsavedPrompt prompt{"Restore This Version?",
                               "Your unsaved edits will be replaced by the version you picked.", "",
                               "Restore", "Cancel"};
    std::weak_ptr<bool> alive = alive_;
    askUnsaved(parent_, prompt, [this, alive, hash](UnsavedChoice choice) {
      if (alive.expired() || choice != UnsavedChoice::discard) return;
      const auto again = model_->revertToCommit(hash, true);
      showProblem(again.kind == VersionHistoryModel::Outcome::Kind::failed ? again.error : std::string());
    });
    return;
  }
  showProblem(outcome.kind == VersionHistoryModel::Outcome::Kind::failed ? outcome.error : std::string());
}

void TimelinePanel::viewDiff(unsigned index) { showDiff(model_->diffOf(index)); }

void TimelinePanel::viewUnsavedChanges() { showDiff(model_->unsavedDiff()); }

void TimelinePanel::showDiff(const VersionDiff& diff) {
  if (diff.error) {
    showProblem(*diff.error);
    return;
  }
  showProblem({});
  if (sheet_) dropClosedSheet();
  sheet_ = std::make_unique<DiffSheet>(parent_, diff, appearance_, [this] { dropClosedSheet(); });
  sheet_->present();
}

// The sheet may be the caller: it is destroyed on the next turn of the loop.
void TimelinePanel::dropClosedSheet() {
  sheet_->hide();
  closingSheet_ = std::move(sheet_);
  Glib::signal_idle().connect_once([this] { closingSheet_.reset(); });
}

void TimelinePanel::showProblem(const std::string& text) {
  problem_.set_text(text);
  problem_.set_visible(!text.empty());
}

}  // namespace wren::app

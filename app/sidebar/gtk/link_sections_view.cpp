/*
 * Draws two views over one BacklinksModel: the foldable backlink and tag sections, and the list of
 * files carrying the selected tag. Neither view subscribes to the model; the owner calls update()
 * after a change, which drops the old rows and builds new ones from the model's current values.
 * File clicks go out through open_, while tag clicks change the selection in the model, which both
 * views read at their next update().
 */
#include "sidebar/gtk/link_sections_view.hpp"

#include "sidebar/gtk/sidebar_rows.hpp"
#include "sidebar/sidebar_names.hpp"
#include "support/file_name.hpp"

namespace wren::app {

namespace {

// The rows box stays the expander's child for good and update() only swaps what is inside it, so a
// section the user has folded stays folded when its entries change.
void setUpSection(Gtk::Expander& section, Gtk::Box& rows, const char* name) {
  section.set_name(name);
  section.set_expanded(true);
  section.set_child(rows);
  section.set_margin_start(12);
  section.set_margin_end(12);
  section.set_margin_top(6);
  section.set_margin_bottom(6);
}

}  // namespace

// Keeps a reference to the model, which must outlive the view. The closing update() hides the
// sections that have no entries yet.
LinkSectionsView::LinkSectionsView(BacklinksModel& links, std::function<void(const std::string&)> open)
    : Gtk::Box(Gtk::Orientation::VERTICAL), links_(links), open_(std::move(open)) {
  setUpSection(backlinks_, backlinkRows_, sidebar_names::kBacklinks);
  setUpSection(tags_, tagRows_, sidebar_names::kTags);
  append(backlinks_);
  append(backlinksDivider_);
  append(tags_);
  append(tagsDivider_);
  update();
}

void LinkSectionsView::update() {
  const auto& backlinks = links_.backlinks();
  const auto& tags = links_.tagIndex();
  backlinks_.set_label("Backlinks (" + std::to_string(backlinks.size()) + ")");
  tags_.set_label("Tags (" + std::to_string(tags.size()) + ")");
  backlinks_.set_visible(!backlinks.empty());
  // Each divider follows its section, so a hidden section leaves no stray line behind.
  backlinksDivider_.set_visible(!backlinks.empty());
  tags_.set_visible(!tags.empty());
  tagsDivider_.set_visible(!tags.empty());

  clearBox(backlinkRows_);
  for (const auto& link : backlinks) {
    auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>(link.sourceTitle);
    title->set_xalign(0);
    title->set_ellipsize(Pango::EllipsizeMode::END);
    label->append(*title);
    label->append(dimmedLabel(link.context));
    // The path is copied into the handler because a refresh can replace the model's vector while
    // the row is still on screen.
    backlinkRows_.append(hoverRow(*label, [this, path = link.sourcePath] { open_(path); }));
  }
  clearBox(tagRows_);
  for (const auto& entry : tags) {
    // With no tag selected the optional is empty and equals no string, so each mark is dimmed and
    // no row is highlighted.
    const bool selected = links_.selectedTag() == entry.tag;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
    auto* mark = Gtk::make_managed<Gtk::Label>("#");
    mark->add_css_class("wren-tag-mark");
    if (!selected) mark->add_css_class("dim-label");
    auto* tag = Gtk::make_managed<Gtk::Label>(entry.tag);
    tag->set_hexpand(true);
    tag->set_xalign(0);
    tag->set_ellipsize(Pango::EllipsizeMode::END);
    row->append(*mark);
    row->append(*tag);
    row->append(dimmedLabel(std::to_string(entry.count)));
    Gtk::Button& button = hoverRow(*row, [this, name = entry.tag] { links_.toggleTag(name); });
    if (selected) button.add_css_class("wren-tag-selected");
    tagRows_.append(button);
  }
}

// Unlike LinkSectionsView, this constructor does not call update(), so the owner must do so once
// before the view is shown.
TagFilesView::TagFilesView(BacklinksModel& links, std::function<void(const std::string&)> open)
    : Gtk::Box(Gtk::Orientation::VERTICAL), links_(links), open_(std::move(open)) {
  set_name(sidebar_names::kTagFiles);
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  header->set_margin_start(12);
  header->set_margin_end(12);
  header->set_margin_top(6);
  header->set_margin_bottom(6);
  title_.set_hexpand(true);
  title_.set_xalign(0);
  title_.add_css_class("heading");
  auto* clear = Gtk::make_managed<Gtk::Button>("Clear");
  clear->add_css_class("flat");
  clear->signal_clicked().connect([this] { links_.clearSelectedTag(); });
  header->append(title_);
  header->append(*clear);
  append(*header);
  append(*Gtk::make_managed<Gtk::Separator>());
  files_.set_margin_top(4);
  files_.set_margin_bottom(4);
  scroll_.set_child(files_);
  scroll_.set_vexpand(true);
  // No sideways scrolling: long file names are cut with an ellipsis instead.
  scroll_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  append(scroll_);
  none_.add_css_class("caption");
  none_.add_css_class("dim-label");
  none_.set_vexpand(true);
  append(none_);
}

void TagFilesView::update() {
  const auto paths = links_.selectedTagPaths();
  title_.set_text(links_.selectedTag() ? "#" + *links_.selectedTag() : "");
  clearBox(files_);
  // No selection and a selected tag without files both end at the placeholder label; only a set
  // with at least one path shows the list.
  const bool any = paths && !paths->empty();
  scroll_.set_visible(any);
  none_.set_visible(!any);
  if (!any) return;
  for (const auto& path : *paths) {  // a set: ascending by the whole path
    Gtk::Box& label = fileLabel(fileNameOf(path));
    files_.append(hoverRow(label, [this, path] { open_(path); }));
  }
}

}  // namespace wren::app

/*
 * Shows the kept copies by asking its source for the current entries each time the source's signal
 * fires. The fixed widgets are built once in the constructor, and rebuild() replaces just the
 * headline and the lines. The source holds its signal by reference, so that signal must outlive
 * the banner.
 */
#include "sync/gtk/copies_banner.hpp"

namespace wren::app {

CopiesBanner::CopiesBanner(const std::string& name, CopiesBannerSource source,
                           std::shared_ptr<wrenfold_core::WrenCoreProtocol> core)
    : Gtk::Box(Gtk::Orientation::VERTICAL), name_(name), source_(std::move(source)), core_(std::move(core)) {
  set_name(name);
  style_->load_from_data(
      ".wren-conflicts { background-color: rgba(255, 204, 0, 0.18); border-radius: 8px; padding: 10px; }"
      ".wren-conflicts .kept { font-family: monospace; font-size: smaller; opacity: 0.72; }"
      ".wren-conflicts .explanation { font-size: smaller; opacity: 0.72; }");
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), style_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  block_.add_css_class("wren-conflicts");
  block_.set_margin_start(8);
  block_.set_margin_end(8);
  headline_.set_xalign(0);
  explanation_.set_xalign(0);
  explanation_.set_wrap(true);
  explanation_.add_css_class("explanation");
  explanation_.set_text(core_->conflictedCopyExplanation());
  gotIt_.set_name(name + ".gotIt");
  gotIt_.set_halign(Gtk::Align::START);
  // Nothing is hidden here: the banner goes when the source signals a change and its list is then
  // empty.
  gotIt_.signal_clicked().connect([this] { source_.acknowledge(); });
  block_.append(headline_);
  block_.append(lines_);
  block_.append(explanation_);
  block_.append(gotIt_);
  append(block_);
  changed_ = source_.changed.connect([this] { rebuild(); });
  rebuild();
}

CopiesBanner::~CopiesBanner() {
  changed_.disconnect();
  // The style was added to the whole display, not to this widget, so it would stay behind without
  // this.
  Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), style_);
}

void CopiesBanner::rebuild() {
  const auto entries = source_.entries();
  set_visible(!entries.empty());
  // The old lines stay in the hidden banner; the next rebuild with entries clears them.
  if (entries.empty()) return;
  // The number is of entries, not lines: two entries of one and two lines give 2 here and three
  // labels below. The core's text is escaped because it is set inside markup.
  headline_.set_markup("<b>" +
                       Glib::Markup::escape_text(core_->describeConflictedCopies(static_cast<uint32_t>(entries.size()))) +
                       "</b>");
  while (Gtk::Widget* child = lines_.get_first_child()) lines_.remove(*child);
  for (const auto& entry : entries) {
    for (const std::string& text : entry) {
      auto* line = Gtk::make_managed<Gtk::Label>(text);
      line->set_xalign(0);
      line->add_css_class("kept");
      line->set_name(name_ + ".kept");
      lines_.append(*line);
    }
  }
}

}  // namespace wren::app

/*
 * Joins the merge page to its model: page messages go through received to handleMessage, and
 * scripts the model sends are evaluated in the page. The theme at construction is built into the
 * HTML, while a later one is sent as a script once the page has reported ready. The user's own
 * close request goes to the owner's callback instead of closing the window here.
 */
#include "merge/gtk/merge_window.hpp"

#include "pages/page_message.hpp"
#include "platform/dialog_window.hpp"
#include "support/logger.hpp"
#include "support/web_resources.hpp"

namespace wren::app {

namespace core = wrenfold_core;

MergeWindow::MergeWindow(Gtk::Window& parent, std::shared_ptr<MergeWindowModel> model, AppearanceModel& appearance,
                         double fontSize, std::function<void()> closed)
    : model_(std::move(model)),
      appearance_(appearance),
      closed_(std::move(closed)),
      page_(PageProcess::editor, {{"mergeEditor", [this](JSCValue* body) { received(body); }}}) {
  set_name("mergeWindow");
  set_title(model_->heading());
  attachDialog(gobj(), parent.gobj(), true);
  set_default_size(1100, 750);
  set_size_request(1100, 750);
  heading_.set_text(model_->heading());
  heading_.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  heading_.set_xalign(0);
  heading_.set_hexpand(true);
  heading_.set_margin_start(12);
  heading_.set_margin_end(12);
  heading_.set_margin_top(8);
  heading_.set_margin_bottom(8);
  heading_.add_css_class("heading");
  page_.widget().set_vexpand(true);
  column_.append(heading_);
  column_.append(divider_);
  column_.append(page_.widget());
  set_child(column_);

  model_->send = [this](const std::string& script) { page_.evaluate(script); };
  shown_ = appearance_.resolvedTheme();
  page_.loadHtml(core::buildMergeHtml({model_->session(), fontSize, *shown_, webResourcesBaseUrl(),
                                       loadBridgeScript("merge").value_or("")}),
                 webResourcesBaseUrl());
  themeConnection_ = appearance_.changed.connect([this] { followTheme(); });
  // The false connects this ahead of the default handler, so returning true keeps GTK from closing
  // the window itself.
  signal_close_request().connect(
      [this] {
        if (closed_) closed_();
        return true;  // the owner destroys the window
      },
      false);
}

MergeWindow::~MergeWindow() {
  themeConnection_.disconnect();
  // The model is shared and can outlive this window, and its send captured this. It gets an empty
  // lambda, not an empty std::function, which would throw when called.
  model_->send = [](const std::string&) {};
}

void MergeWindow::received(JSCValue* body) {
  const auto type = stringField(body, "type");
  if (!type) return;
  if (*type == "ready") {
    ready_ = true;
    if (pending_) {
      const auto tokens = std::move(*pending_);
      pending_.reset();
      applyTheme(tokens);
    }
  }
  // An error carries its text under "message"; the other types are read from "result". A "ready"
  // is passed on too, and the model does nothing with it.
  const char* textField = *type == "error" ? "message" : "result";
  model_->handleMessage({*type, stringField(body, textField)});
}

void MergeWindow::followTheme() {
  const core::ThemeTokens& tokens = appearance_.resolvedTheme();
  if (shown_ && *shown_ == tokens) return;
  if (ready_) {
    applyTheme(tokens);
  } else {
    pending_ = tokens;
  }
}

void MergeWindow::applyTheme(const core::ThemeTokens& tokens) {
  shown_ = tokens;
  page_.evaluate(core::buildMergeThemeJs(tokens));
}

}  // namespace wren::app

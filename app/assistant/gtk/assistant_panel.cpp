/*
 * Builds the assistant's widgets once, in the constructor, and afterwards only brings them in line
 * with the model. A change in the model, the appearance or the prompt text ends in modelChanged(),
 * which sets the send button, the mode switch, the visible conversation page and the sessions
 * menu. Clicks and keys go the other way, as calls on the model or on the host's panel state. The
 * panel itself keeps only the prompt text, the walk through the prompt history and a note of what
 * the sessions menu last showed, so it can be thrown away without losing the conversation.
 */
#include "assistant/gtk/assistant_panel.hpp"

#include "support/text_trim.hpp"

namespace wren::app {

namespace {

// Managed, so the box it is appended to owns it and nobody has to delete it.
Gtk::Separator* divider() { return Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL); }

void assistantIconButton(Gtk::Button& button, const char* icon, const char* name) {
  button.set_icon_name(icon);
  button.add_css_class("flat");
  button.set_size_request(32, 32);
  button.set_name(name);
}

// The prompt field grows with its text up to this many lines, then scrolls.
constexpr int kPromptLines = 15;

}  // namespace

AssistantPanel::AssistantPanel(std::shared_ptr<AiAssistantModel> model, AssistantPanelHost host)
    : Gtk::Box(Gtk::Orientation::VERTICAL), model_(std::move(model)), host_(std::move(host)) {
  set_name("rt.assistant");
  add_css_class("wren-assistant");
  set_size_request(250, -1);
  set_hexpand(true);
  set_vexpand(true);
  buildHeader();
  append(*divider());
  buildSessionsRow();
  append(*divider());

  emptyState_.set_valign(Gtk::Align::CENTER);
  emptyState_.set_halign(Gtk::Align::CENTER);
  emptyState_.set_name("rt.assistant.empty");
  auto* sparkle = Gtk::make_managed<Gtk::Image>();
  sparkle->set_from_icon_name("starred-symbolic");
  sparkle->set_pixel_size(28);
  sparkle->set_opacity(0.6);
  auto* heading = Gtk::make_managed<Gtk::Label>("AI Assistant");
  heading->add_css_class("heading");
  auto* hint = Gtk::make_managed<Gtk::Label>("Ask anything about your document.");
  hint->add_css_class("caption");
  hint->add_css_class("dim-label");
  emptyState_.append(*sparkle);
  emptyState_.append(*heading);
  emptyState_.append(*hint);
  conversation_.add(emptyState_, "empty");
  // Made before buildInputRow() and the signal connections below, because modelChanged() uses
  // chat_ without testing it for null.
  chat_ = std::make_unique<ChatWebView>(host_.renderMarkdown, host_.insertIntoDocument);
  conversation_.add(chat_->widget(), "chat");
  conversation_.set_vexpand(true);
  append(conversation_);
  append(*divider());
  buildInputRow();

  // The provider is registered for the whole display, not for this widget, so it would outlast the
  // panel if the destructor did not take it out again.
  Gtk::StyleContext::add_provider_for_display(get_display(), style_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  connections_.push_back(model_->changed.connect([this] { modelChanged(); }));
  // The colours of the chat page travel with the messages, so a new theme needs modelChanged() as
  // well as the panel's own style.
  connections_.push_back(host_.appearance.changed.connect([this] {
    applyTheme();
    modelChanged();
  }));
  // Nothing has been signalled to this new panel yet, while the model may already hold a
  // conversation or a running reply, so the first state is fetched by hand.
  applyTheme();
  modelChanged();
}

// The model and the appearance can outlive the panel, and the lambdas connected to them hold a
// plain this. Without the disconnect their next change would call into a destroyed panel.
AssistantPanel::~AssistantPanel() {
  for (auto& connection : connections_) connection.disconnect();
  Gtk::StyleContext::remove_provider_for_display(get_display(), style_);
}

void AssistantPanel::buildHeader() {
  header_.add_css_class("wren-assistant-bar");
  header_.set_margin_start(12);
  header_.set_margin_end(12);
  header_.set_margin_top(8);
  header_.set_margin_bottom(8);
  title_.add_css_class("heading");
  title_.set_hexpand(true);
  title_.set_halign(Gtk::Align::START);
  assistantIconButton(settings_, "emblem-system-symbolic", "rt.assistant.settings");
  settings_.set_tooltip_text("AI Assistant Settings");
  // Without a way to open the settings the button stays visible but greyed out.
  settings_.set_sensitive(static_cast<bool>(host_.openSettings));
  settings_.signal_clicked().connect([this] {
    // The tab is set before the settings are opened, so the choice already stands in the panel
    // state when they appear.
    host_.panels.setSettingsTab(PanelState::SettingsTab::aiAssistant);
    if (host_.openSettings) host_.openSettings();
  });
  assistantIconButton(close_, "window-close-symbolic", "rt.assistant.close");
  // Only the panel state changes here; the panel does not remove itself from the window.
  close_.signal_clicked().connect([this] { host_.panels.setAiAssistantOpen(false); });
  header_.append(title_);
  header_.append(settings_);
  header_.append(close_);
  append(header_);
}

void AssistantPanel::buildSessionsRow() {
  sessionsRow_.set_margin_start(12);
  sessionsRow_.set_margin_end(12);
  sessionsRow_.set_margin_top(4);
  sessionsRow_.set_margin_bottom(4);
  auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("user-available-symbolic");
  label->append(*icon);
  label->append(*Gtk::make_managed<Gtk::Label>("Sessions"));
  sessions_.set_child(*label);
  sessions_.add_css_class("flat");
  sessions_.set_name("rt.assistant.sessions");
  sessionsList_.set_margin_top(4);
  sessionsList_.set_margin_bottom(4);
  sessionsPopover_.set_child(sessionsList_);
  sessions_.set_popover(sessionsPopover_);
  // Other windows save chats too: the list is read afresh each time the menu opens.
  sessionsPopover_.signal_show().connect([this] { model_->reloadChatSessions(); });
  sessionsRow_.append(sessions_);
  append(sessionsRow_);
}

// Fills the sessions menu from the model, but only if something it shows has changed.
// modelChanged() comes here for each edit of the prompt as well, and without the early return the
// buttons would be torn down and rebuilt under an open menu.
void AssistantPanel::rebuildSessionsMenu() {
  std::vector<std::string> ids;
  // Id and name are joined into one key, so a renamed chat counts as a change too: id 7 named
  // Draft gives "7", a line break and "Draft".
  for (const auto& meta : model_->chatSessions()) ids.push_back(meta.id + '\n' + meta.name);
  // The test for a first child forces the first build. In a new panel with no saved chats and no
  // active one both comparisons already hold, and the menu would otherwise stay blank, without
  // even New Chat.
  if (ids == shownSessions_ && model_->activeSessionId() == shownActive_ && sessionsList_.get_first_child()) return;
  shownSessions_ = ids;
  shownActive_ = model_->activeSessionId();
  while (Gtk::Widget* child = sessionsList_.get_first_child()) sessionsList_.remove(*child);
  // Returns the button so that the caller can name it; a null icon leaves the row with its text
  // alone.
  const auto item = [this](const std::string& text, const char* icon, std::function<void()> action) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_hexpand(true);
    label->set_halign(Gtk::Align::START);
    row->append(*label);
    if (icon) {
      auto* image = Gtk::make_managed<Gtk::Image>();
      image->set_from_icon_name(icon);
      row->append(*image);
    }
    button->set_child(*row);
    button->add_css_class("flat");
    button->signal_clicked().connect([this, action = std::move(action)] {
      // The menu is closed before the action runs, as the action may change the very list it
      // shows.
      sessionsPopover_.popdown();
      action();
    });
    sessionsList_.append(*button);
    return button;
  };
  item("New Chat", "list-add-symbolic", [this] { model_->newChat(); })->set_name("rt.assistant.newChat");
  sessionsList_.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
  if (model_->chatSessions().empty()) {
    auto* none = Gtk::make_managed<Gtk::Label>("No past chats");
    none->add_css_class("dim-label");
    none->set_margin_top(4);
    sessionsList_.append(*none);
    return;
  }
  for (const auto& meta : model_->chatSessions()) {
    const bool active = model_->activeSessionId() == meta.id;
    // The id is copied into the lambda, since meta does not last until the button is clicked.
    item(meta.name, active ? "object-select-symbolic" : nullptr, [this, id = meta.id] { model_->loadSession(id); })
        ->set_name("rt.assistant.session." + meta.id);
  }
}

void AssistantPanel::buildInputRow() {
  inputRow_.add_css_class("wren-assistant-bar");
  inputRow_.set_valign(Gtk::Align::END);
  for (auto* side : {&inputRow_}) {
    side->set_margin_start(6);
    side->set_margin_end(6);
    side->set_margin_top(6);
    side->set_margin_bottom(6);
  }
  modeSwitch_.add_css_class("linked");
  modeSwitch_.set_name("rt.assistant.mode");
  // The C function takes a variable list of properties, and the -1 marks its end.
  gtk_accessible_update_property(GTK_ACCESSIBLE(modeSwitch_.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Assistant mode", -1);
  modeSwitch_.set_valign(Gtk::Align::END);
  plan_.set_name("rt.assistant.plan");
  edit_.set_name("rt.assistant.edit");
  // Buttons in one group exclude each other, so a switch raises toggled on both of them. Each
  // handler below acts only if its own button is the one now down, and the model is told the new
  // mode once.
  edit_.set_group(plan_);
  plan_.signal_toggled().connect([this] {
    if (plan_.get_active()) model_->setPlanningMode(true);
  });
  edit_.signal_toggled().connect([this] {
    if (edit_.get_active()) model_->setPlanningMode(false);
  });
  modeSwitch_.append(plan_);
  modeSwitch_.append(edit_);

  prompt_.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
  prompt_.set_name("rt.assistant.prompt");
  prompt_.set_top_margin(4);
  prompt_.set_bottom_margin(4);
  prompt_.set_left_margin(6);
  prompt_.set_right_margin(6);
  gtk_accessible_update_property(GTK_ACCESSIBLE(prompt_.gobj()), GTK_ACCESSIBLE_PROPERTY_PLACEHOLDER, "Ask anything...",
                                 -1);
  promptScroll_.set_child(prompt_);
  promptScroll_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  // Passes the text's own height on to the layout, which is what lets the field grow line by line.
  // The cap below it, 15 lines of 20 pixels, stops the growth at 300 pixels, and from there the
  // field scrolls.
  promptScroll_.set_propagate_natural_height(true);
  promptScroll_.set_max_content_height(kPromptLines * 20);
  promptScroll_.set_hexpand(true);
  promptScroll_.add_css_class("frame");
  placeholder_.add_css_class("dim-label");
  placeholder_.set_name("rt.assistant.placeholder");
  placeholder_.set_halign(Gtk::Align::START);
  placeholder_.set_valign(Gtk::Align::START);
  placeholder_.set_margin_start(8);
  placeholder_.set_margin_top(5);
  // The label lies on top of the text field; as it takes no pointer events, a click on it lands in
  // the field beneath.
  placeholder_.set_can_target(false);
  promptArea_.set_child(promptScroll_);
  promptArea_.add_overlay(placeholder_);
  promptArea_.set_hexpand(true);
  auto keys = Gtk::EventControllerKey::create();
  // The false connects this handler ahead of the default one. When onPromptKey() returns true the
  // key is used up, so a Return that sends does not also break the line.
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType state) { return onPromptKey(keyval, state); }, false);
  prompt_.add_controller(keys);
  // Typing changes whether there is something to send, so the button and the placeholder are
  // worked out again after each edit.
  prompt_.get_buffer()->signal_changed().connect([this] { modelChanged(); });

  sendOrStop_.add_css_class("circular");
  sendOrStop_.set_valign(Gtk::Align::END);
  // One button serves both purposes, and the model is asked at the moment of the click, so the
  // action does not hang on the icon last drawn.
  sendOrStop_.signal_clicked().connect([this] {
    if (model_->isAiResponding()) {
      model_->stop();
    } else {
      submit();
    }
  });
  inputRow_.append(modeSwitch_);
  inputRow_.append(promptArea_);
  inputRow_.append(sendOrStop_);
  append(inputRow_);
}

std::string AssistantPanel::promptText() const { return prompt_.get_buffer()->get_text(); }

void AssistantPanel::setPromptText(const std::string& text) { prompt_.get_buffer()->set_text(text); }

// Sends the trimmed prompt and empties the field. Blank text, or a call during a running reply,
// changes nothing and leaves the field as it is. Ending the walk through the history makes the
// next Up start again from the newest prompt.
void AssistantPanel::submit() {
  const std::string text = trimWhitespace(promptText());
  if (text.empty() || model_->isAiResponding()) return;
  model_->send(text);
  setPromptText("");
  browser_.submitted();
}

// Returns true when the key is used up and false when the text field should handle it. Return
// counts as used even if submit() finds nothing to send, so it never adds a line break; with Shift
// it falls through to the field. Up and Down are used only if the browser hands back a text, which
// then replaces the whole prompt.
bool AssistantPanel::onPromptKey(guint keyval, Gdk::ModifierType state) {
  const bool shift = (state & Gdk::ModifierType::SHIFT_MASK) != Gdk::ModifierType{};
  if ((keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter) && !shift) {
    submit();
    return true;
  }
  std::optional<std::string> recalled;
  if (keyval == GDK_KEY_Up) recalled = browser_.up(model_->promptHistory(), promptText());
  if (keyval == GDK_KEY_Down) recalled = browser_.down(model_->promptHistory(), promptText());
  if (!recalled) return false;
  setPromptText(*recalled);
  return true;
}

// Derives the state of the widgets afresh from the model and the prompt text instead of switching
// from the previous state, so extra calls do no harm. It has to undo as well as set: each branch
// also removes the style class the other one may have left behind.
void AssistantPanel::modelChanged() {
  const bool responding = model_->isAiResponding();
  const bool hasText = !trimWhitespace(promptText()).empty();
  prompt_.set_sensitive(!responding);
  sendOrStop_.set_icon_name(responding ? "media-playback-stop-symbolic" : "go-up-symbolic");
  sendOrStop_.set_name(responding ? "rt.assistant.stop" : "rt.assistant.send");
  sendOrStop_.set_tooltip_text(responding ? "Stop" : "Send");
  // Sending empties the field, so while a reply runs there is usually no text; the button must
  // stay usable all the same, because it is then the way to stop.
  sendOrStop_.set_sensitive(responding || hasText);
  // Tests the untrimmed text, unlike hasText: a single space hides the placeholder, yet Send stays
  // greyed out.
  placeholder_.set_visible(promptText().empty());
  if (responding) {
    sendOrStop_.add_css_class("destructive-action");
    sendOrStop_.remove_css_class("suggested-action");
  } else {
    sendOrStop_.remove_css_class("destructive-action");
    if (hasText) {
      sendOrStop_.add_css_class("suggested-action");
    } else {
      sendOrStop_.remove_css_class("suggested-action");
    }
  }
  // A panel built afresh (hidden and shown again) starts with neither button down.
  Gtk::ToggleButton& mode = model_->isPlanningMode() ? plan_ : edit_;
  // Pressing the button runs its toggled handler, which only hands the model the mode it already
  // has.
  if (!mode.get_active()) mode.set_active(true);
  const auto& messages = model_->chatMessages();
  conversation_.set_visible_child(messages.empty() ? "empty" : "chat");
  // An empty conversation is not passed on; the empty state simply covers whatever the chat page
  // held before.
  if (!messages.empty()) chat_->update(messages, host_.appearance.resolvedTheme());
  rebuildSessionsMenu();
}

// A colour that does not parse leaves out its own rule only, and the other one still applies.
// Loading replaces the provider's earlier rules, so styles do not pile up over theme changes.
void AssistantPanel::applyTheme() {
  const auto& theme = host_.appearance.resolvedTheme();
  Gdk::RGBA primary, secondary;
  std::string css;
  if (primary.set(theme.bgPrimary)) css += ".wren-assistant { background-color: " + primary.to_string() + "; }\n";
  if (secondary.set(theme.bgSecondary)) css += ".wren-assistant-bar { background-color: " + secondary.to_string() + "; }\n";
  style_->load_from_data(css);
}

}  // namespace wren::app

// The assistant panel at the window's trailing side: a header with settings and close, the
// saved-conversation menu, the conversation in the chat page (or an empty state), and the input
// row with the Plan/Edit switch, the prompt field (Return sends, Shift+Return breaks the line,
// up and down walk the prompt history) and the send button that becomes Stop while a reply runs.
// All logic beyond the keys lives in the model.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "assistant/ai_assistant_model.hpp"
#include "assistant/prompt_history.hpp"
#include "assistant/gtk/chat_web_view.hpp"
#include "shell/appearance_model.hpp"
#include "shell/panel_state.hpp"

namespace wren::app {

struct AssistantPanelHost {
  PanelState& panels;
  AppearanceModel& appearance;
  std::function<std::string(const std::string& markdown)> renderMarkdown;
  // Insert into document: the window appends the text to the note.
  std::function<void(const std::string& text)> insertIntoDocument;
  // Opens the settings on their assistant tab; none while the app has no settings window.
  std::function<void()> openSettings;
};

class AssistantPanel : public Gtk::Box {
 public:
  AssistantPanel(std::shared_ptr<AiAssistantModel> model, AssistantPanelHost host);
  ~AssistantPanel() override;

  // The prompt field's text (tests and the window's shortcuts read it).
  std::string promptText() const;
  void setPromptText(const std::string& text);
  // Return in the prompt field, or the send button.
  void submit();

 private:
  void buildHeader();
  void buildSessionsRow();
  void buildInputRow();
  void modelChanged();
  void rebuildSessionsMenu();
  void applyTheme();
  bool onPromptKey(guint keyval, Gdk::ModifierType state);

  std::shared_ptr<AiAssistantModel> model_;
  AssistantPanelHost host_;
  PromptBrowser browser_;
  Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Label title_{"AI Assistant"};
  Gtk::Button settings_, close_;
  Gtk::Box sessionsRow_{Gtk::Orientation::HORIZONTAL};
  Gtk::MenuButton sessions_;
  Gtk::Popover sessionsPopover_;
  Gtk::Box sessionsList_{Gtk::Orientation::VERTICAL};
  Gtk::Stack conversation_;
  Gtk::Box emptyState_{Gtk::Orientation::VERTICAL, 8};
  std::unique_ptr<ChatWebView> chat_;
  Gtk::Box inputRow_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Box modeSwitch_{Gtk::Orientation::HORIZONTAL};
  Gtk::ToggleButton plan_{"Plan"}, edit_{"Edit"};
  Gtk::Overlay promptArea_;
  Gtk::ScrolledWindow promptScroll_;
  Gtk::TextView prompt_;
  Gtk::Label placeholder_{"Ask anything..."};
  Gtk::Button sendOrStop_;
  Glib::RefPtr<Gtk::CssProvider> style_ = Gtk::CssProvider::create();
  std::vector<sigc::connection> connections_;
  std::vector<std::string> shownSessions_;
  std::optional<std::string> shownActive_;
};

}  // namespace wren::app

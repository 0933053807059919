// What the preview web view's host sends to the preview page: bodies delivered in place, font
// size, minimap, moves to the top on a document switch, and a rebuilt page only when the
// document's folder changes (it is the root of "wren-asset" and the page's base URL). Free of GTK.
#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "support/scheduler.hpp"

namespace wren::app {

struct PreviewInputs {
  std::string html;
  double fontSize = 14;
  std::optional<std::filesystem::path> documentDirectory;
  bool showMinimap = false;
  int64_t documentGeneration = 0;
  // The window's colour scheme; the page's light and dark rules follow it.
  bool isDark = false;
};

struct PreviewPageLoad {
  std::string bodyHtml;
  double fontSize;
  bool showMinimap;
  // "wren-asset:///" for a document in a folder, else the web resources folder (or none).
  std::optional<std::string> baseUrl;
};

struct PreviewHostActions {
  std::function<void(const PreviewPageLoad& load)> loadPage;
  std::function<void(const std::string& script)> evaluate;
  // The content update, whose failure the host logs.
  std::function<void(const std::string& script)> evaluateContent;
  std::function<void(Task)> dispatchMain;
  std::function<void(const std::string& target)> openWikiLink;
  std::function<void(const std::string& line, bool isError)> log;
  // The web resources folder, where Prism components are read.
  std::optional<std::filesystem::path> webResources;
  std::optional<std::string> webResourcesUrl;
};

class PreviewPageSync {
 public:
  explicit PreviewPageSync(PreviewHostActions actions);

  void update(const PreviewInputs& inputs);
  void navigationFinished();
  // Bodies posted to "previewLogging", "prismLanguageLoader" and "wikiLinkNavigation".
  void receive(const std::string& handler, JSCValue* body);

  const std::optional<std::filesystem::path>& documentDirectory() const { return documentDirectory_; }
  bool isLoaded() const { return isLoaded_; }

  static std::string contentUpdateScript(const std::string& html, bool reset);
  static std::string scrollResetScript();
  static std::optional<std::string> fontSizeScript(double size);
  static std::string minimapScript(bool enabled);
  static std::string colorSchemeScript(bool isDark);

 private:
  void prismComponent(const std::string& id, const std::string& requestId);
  void sendColorScheme();

  PreviewHostActions actions_;
  std::string lastHtml_;
  double lastFontSize_ = 0;
  bool lastShowMinimap_ = true;
  std::optional<std::filesystem::path> lastDocumentDirectory_;
  std::optional<std::filesystem::path> documentDirectory_;
  int64_t lastDocumentGeneration_ = 0;
  bool didStartLoad_ = false;
  bool isLoaded_ = false;
  std::optional<std::string> pendingHtml_;
  std::optional<double> pendingFontSize_;
  std::optional<bool> pendingMinimap_;
  bool pendingScrollReset_ = false;
  bool isDark_ = false;
  std::optional<bool> sentIsDark_;  // none: the page holds no scheme of ours yet
  // Held only here: the replies queued on the main queue run only while this host lives.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace wren::app

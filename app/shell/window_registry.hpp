// The open editor windows of the process: which one is active, which one hosts the app-wide
// sheets, and raising the window that shows a given document session.
#pragma once

#include <sigc++/sigc++.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace wren::app {

// What the registry needs of a window's view model.
class RegisteredWindowModel {
 public:
  virtual ~RegisteredWindowModel() = default;
  virtual uint64_t documentSessionId() const = 0;
  // Given a session id, brings the window showing it forward; false when none does.
  virtual void setWindowRaiser(std::function<bool(uint64_t)> raiser) = 0;
};

class WindowRegistry : public std::enable_shared_from_this<WindowRegistry> {
 public:
  using WindowId = std::string;

  void registerWindow(const WindowId& id, const std::shared_ptr<RegisteredWindowModel>& model,
                      std::function<void()> raise);
  void unregisterWindow(const WindowId& id);
  void activate(const WindowId& id);
  std::shared_ptr<RegisteredWindowModel> activeModel() const;
  bool isSheetHost(const WindowId& id) const;
  void setAppSheetShowing(bool showing);
  bool raiseWindow(uint64_t sessionId);

  const std::optional<WindowId>& activeId() const { return activeId_; }
  const std::optional<WindowId>& pinnedSheetHost() const { return pinnedSheetHost_; }
  size_t size() const { return entries_.size(); }

  // Just before the active window changes or a window goes (what a window shows may be going).
  sigc::signal<void()> willChange;
  // After every change, the sheet host's included.
  sigc::signal<void()> didChange;

 private:
  struct Entry {
    std::weak_ptr<RegisteredWindowModel> model;
    std::function<void()> raise;
  };
  std::map<WindowId, Entry> entries_;
  std::optional<WindowId> activeId_;
  std::optional<WindowId> pinnedSheetHost_;
  bool appSheetShowing_ = false;
};

std::string newWindowId();

}  // namespace wren::app

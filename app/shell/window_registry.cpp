/*
 * Tracks open windows by id, with the models held weakly so that the registry does not keep a
 * closed window's model alive. The first window registered becomes active, and activate() moves
 * that role later. While an app-wide sheet shows, its host is pinned, so switching windows does
 * not move the sheet.
 */
#include "shell/window_registry.hpp"

#include <glib.h>

namespace wren::app {

std::string newWindowId() {
  gchar* uuid = g_uuid_string_random();
  std::string id(uuid);
  g_free(uuid);
  return id;
}

void WindowRegistry::registerWindow(const WindowId& id, const std::shared_ptr<RegisteredWindowModel>& model,
                                    std::function<void()> raise) {
  entries_[id] = Entry{model, std::move(raise)};
  // The model keeps this callback, so it holds the registry weakly; a raise request after the
  // registry is gone returns false. This needs the registry to be owned by a shared_ptr.
  std::weak_ptr<WindowRegistry> registry = weak_from_this();
  model->setWindowRaiser([registry](uint64_t sessionId) {
    auto alive = registry.lock();
    return alive ? alive->raiseWindow(sessionId) : false;
  });
  const bool becomesActive = !activeId_;
  if (becomesActive) {
    willChange.emit();
    activeId_ = id;
  }
  // Covers a sheet that was opened while no window existed: the host is pinned once there is one.
  if (appSheetShowing_ && !pinnedSheetHost_) pinnedSheetHost_ = activeId_;
  if (becomesActive) didChange.emit();
}

void WindowRegistry::unregisterWindow(const WindowId& id) {
  entries_.erase(id);
  bool moved = false;
  if (activeId_ == id) {
    willChange.emit();
    // The successor is the window with the lowest id in the map, not the most recently used one.
    activeId_ = entries_.empty() ? std::nullopt : std::optional<WindowId>(entries_.begin()->first);
    moved = true;
  }
  if (pinnedSheetHost_ == id) {
    willChange.emit();
    pinnedSheetHost_ = activeId_;
    moved = true;
  }
  if (moved) didChange.emit();
}

void WindowRegistry::activate(const WindowId& id) {
  if (!entries_.contains(id) || activeId_ == id) return;
  willChange.emit();
  activeId_ = id;
  didChange.emit();
}

std::shared_ptr<RegisteredWindowModel> WindowRegistry::activeModel() const {
  if (!activeId_) return nullptr;
  auto it = entries_.find(*activeId_);
  return it == entries_.end() ? nullptr : it->second.model.lock();
}

bool WindowRegistry::isSheetHost(const WindowId& id) const {
  if (pinnedSheetHost_) return *pinnedSheetHost_ == id;
  return activeId_ && *activeId_ == id;
}

void WindowRegistry::setAppSheetShowing(bool showing) {
  if (showing == appSheetShowing_) return;
  appSheetShowing_ = showing;
  pinnedSheetHost_ = showing ? activeId_ : std::nullopt;
  didChange.emit();
}

bool WindowRegistry::raiseWindow(uint64_t sessionId) {
  for (auto& [id, entry] : entries_) {
    auto model = entry.model.lock();
    // A window whose model has expired is skipped.
    if (model && model->documentSessionId() == sessionId) {
      if (entry.raise) entry.raise();
      return true;
    }
  }
  return false;
}

}  // namespace wren::app

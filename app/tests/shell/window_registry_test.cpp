/*
 * Runs WindowRegistry against fake window models and plain counters, with no real windows.
 * Registering passes a model a raiser callback, so the tests reach the registry both directly and
 * through the model. They follow which window is active, which one hosts sheets while an app sheet
 * shows, and what remains once a window, a model or the registry is gone.
 */
#include <gtest/gtest.h>

#include "shell/window_registry.hpp"

namespace wren::app {
namespace {

// Keeps the raiser it is handed, so a test can call it even after the registry is gone.
struct FakeWindowModel : RegisteredWindowModel {
  explicit FakeWindowModel(uint64_t id) : sessionId(id) {}
  uint64_t documentSessionId() const override { return sessionId; }
  void setWindowRaiser(std::function<bool(uint64_t)> r) override { raiser = std::move(r); }
  uint64_t sessionId;
  std::function<bool(uint64_t)> raiser;
};

TEST(WindowRegistry, ActiveWindowAndSheetHost) {
  auto registry = std::make_shared<WindowRegistry>();
  auto a = std::make_shared<FakeWindowModel>(1);
  auto b = std::make_shared<FakeWindowModel>(2);
  int raisedA = 0, raisedB = 0, notices = 0;
  registry->willChange.connect([&] { ++notices; });
  registry->registerWindow("A", a, [&] { ++raisedA; });
  registry->registerWindow("B", b, [&] { ++raisedB; });
  EXPECT_EQ(registry->activeId(), "A") << "registering makes only the first window active";
  EXPECT_TRUE(registry->isSheetHost("A"));
  // Registering B left A active, so only the first registration gave a notice.
  EXPECT_EQ(notices, 1);

  // A is active when the sheet starts showing, so A stays the host while B becomes active.
  registry->setAppSheetShowing(true);
  registry->activate("B");
  EXPECT_TRUE(registry->isSheetHost("A"));
  EXPECT_FALSE(registry->isSheetHost("B"));
  registry->setAppSheetShowing(false);
  EXPECT_TRUE(registry->isSheetHost("B"));

  registry->setAppSheetShowing(true);
  registry->unregisterWindow("B");
  EXPECT_EQ(registry->activeId(), "A");
  EXPECT_EQ(registry->pinnedSheetHost(), "A") << "the pin moves to the new active window";

  EXPECT_TRUE(a->raiser(1));
  EXPECT_EQ(raisedA, 1);
  EXPECT_FALSE(a->raiser(2)) << "a closed window is no longer raised";
  registry->activate("nobody");
  EXPECT_EQ(registry->activeId(), "A");

  registry->unregisterWindow("A");
  EXPECT_FALSE(registry->activeId());
  EXPECT_FALSE(registry->pinnedSheetHost());
  EXPECT_EQ(registry->activeModel(), nullptr);
  registry.reset();
  EXPECT_FALSE(a->raiser(1)) << "the raiser holds the registry weakly";
}

TEST(WindowRegistry, GoneModelsAreSkipped) {
  auto registry = std::make_shared<WindowRegistry>();
  auto a = std::make_shared<FakeWindowModel>(7);
  int raised = 0;
  registry->registerWindow("A", a, [&] { ++raised; });
  // The test's own reference goes here while "A" stays registered.
  a.reset();
  EXPECT_EQ(registry->activeModel(), nullptr);
  EXPECT_FALSE(registry->raiseWindow(7));
  EXPECT_EQ(raised, 0);
}

}  // namespace
}  // namespace wren::app

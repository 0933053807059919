// A sheet's closing under X: the closed sheet is hidden and let go of by its window at once, so
// the window can be destroyed before the sheet is freed; it is freed as soon as the closing
// handler has returned, ahead of default-priority idles; and a sheet closed after it does not free
// it early.
#include <gtest/gtest.h>

#include <memory>

#include "gtk_support.hpp"
#include "platform/sheet_holder.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;

constexpr char kSheet[] = "rt.test.sheet";

// Set once the watched window has been finalized.
class Freed {
 public:
  explicit Freed(Gtk::Window& window) : window_(G_OBJECT(window.gobj())) { g_object_weak_ref(window_, &Freed::gone, this); }
  ~Freed() {
    if (!yes) g_object_weak_unref(window_, &Freed::gone, this);
  }
  Freed(const Freed&) = delete;
  Freed& operator=(const Freed&) = delete;

  bool yes = false;

 private:
  static void gone(gpointer self, GObject*) { static_cast<Freed*>(self)->yes = true; }
  GObject* window_;
};

// The windows, shown or not, that are transient for `parent`.
int windowsOver(Gtk::Window& parent) {
  int count = 0;
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = static_cast<GtkWindow*>(g_list_model_get_item(toplevels, i));
    if (gtk_window_get_transient_for(window) == parent.gobj()) ++count;
    g_object_unref(window);
  }
  return count;
}

class SheetHolderGui : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::startGtk(); }
  SheetHolderGui() {
    parent->set_default_size(400, 300);
    parent->present();
  }
  ~SheetHolderGui() override {
    holder.reset();
    parent.reset();
    testing::spinFor(50ms);
  }

  Gtk::Window& openShown() {
    Gtk::Window& sheet = holder->open(*parent, kSheet, "Sheet", 200, 100);
    sheet.present();
    EXPECT_TRUE(testing::spinUntil([&] { return sheet.get_mapped(); }));
    return sheet;
  }

  std::unique_ptr<Gtk::Window> parent = std::make_unique<Gtk::Window>();
  std::unique_ptr<SheetHolder> holder = std::make_unique<SheetHolder>();
};

TEST_F(SheetHolderGui, AClosedSheetLetsGoOfItsWindowAtOnceSoTheWindowCanGoFirst) {
  Gtk::Window& sheet = openShown();
  EXPECT_EQ(windowsOver(*parent), 1);
  Freed freed(sheet);

  holder->close();
  EXPECT_FALSE(holder->get());
  EXPECT_FALSE(freed.yes) << "freed only after the closing handler has returned";
  EXPECT_FALSE(sheet.get_visible());
  EXPECT_FALSE(sheet.get_modal());
  EXPECT_EQ(windowsOver(*parent), 0) << "a sweep over the window's sheets finds nothing to destroy";

  // The window goes in the same turn as the sheet's closing, the sheet still waiting to be freed.
  parent.reset();
  EXPECT_TRUE(testing::spinUntil([&] { return freed.yes; }));
  testing::spinFor(100ms);  // anything queued for either surface has had its turn
}

TEST_F(SheetHolderGui, AClosedSheetIsFreedAheadOfDefaultPriorityIdles) {
  Gtk::Window& sheet = openShown();
  Freed freed(sheet);
  bool idleRan = false, freedBeforeIdle = false;
  // Queued first and at the default idle priority, which other work on a busy loop holds back.
  Glib::signal_idle().connect_once([&] {
    idleRan = true;
    freedBeforeIdle = freed.yes;
  });

  holder->close();
  ASSERT_TRUE(testing::spinUntil([&] { return idleRan; }));
  EXPECT_TRUE(freedBeforeIdle);
}

TEST_F(SheetHolderGui, ASheetClosedBeforeTheLastOneIsFreedLeavesItForTheIdle) {
  Gtk::Window& first = openShown();
  Freed firstFreed(first);
  // As when a handler of the first sheet closes it, opens another and closes that too.
  holder->close();
  Freed secondFreed(holder->open(*parent, kSheet, "Sheet", 200, 100));
  holder->close();
  EXPECT_FALSE(firstFreed.yes) << "the first sheet's handler may still be running";
  EXPECT_TRUE(testing::spinUntil([&] { return firstFreed.yes && secondFreed.yes; }));
}

}  // namespace
}  // namespace wren::app

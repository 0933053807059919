// The two small shared views on screen: the scaled system font at the default and a larger text
// size, and the typing indicator's dots, still until shown and starting afresh when shown again.
#include <gtest/gtest.h>

#include "gtk_support.hpp"
#include "shell/gtk/scaled_system_font.hpp"
#include "shell/gtk/typing_indicator_view.hpp"
#include "shell/typing_indicator_motion.hpp"

namespace wren::app {
namespace {

// The font a label is drawn in, its size in pixels.
double drawnSize(Gtk::Label& label) {
  const Pango::FontDescription font = label.get_pango_context()->get_font_description();
  // Pango keeps sizes as whole numbers of 1/PANGO_SCALE. A size in points then goes through 72
  // points to the inch: 9.75 points at 96 dots per inch is 9.75 * 96 / 72 = 13 pixels.
  const double size = static_cast<double>(font.get_size()) / PANGO_SCALE;
  // A size in points is drawn at the screen's resolution.
  return font.get_size_is_absolute() ? size : size * label.get_pango_context()->get_resolution() / 72.0;
}

class SharedViewsGui : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::startGtk(); }
  void SetUp() override {
    window.set_child(box);
    box.append(body);
    box.append(scaled);
    box.append(bold);
    box.append(mono);
    window.present();
    // Presenting only asks for the window, and the labels are mapped as the main loop runs. A
    // failed assertion here keeps the test body from running.
    ASSERT_TRUE(testing::spinUntil([&] { return scaled.get_mapped(); }));
  }
  void TearDown() override {
    // The settings object is shared by the whole display, so a larger text size left behind would
    // carry over into the next test.
    settings()->property_gtk_xft_dpi() = defaultDpi;
    window.destroy();
  }
  static Glib::RefPtr<Gtk::Settings> settings() { return Gtk::Settings::get_default(); }

  Gtk::Window window;
  Gtk::Box box{Gtk::Orientation::VERTICAL};
  Gtk::Label body{"Body text"};
  Gtk::Label scaled{"A row"};
  Gtk::Label bold{"A heading"};
  Gtk::Label mono{"code"};
  // GTK counts this setting in 1024ths of a dot per inch, so this is 96.
  int defaultDpi = 96 * 1024;
};

TEST_F(SharedViewsGui, AScaledFontIsItsSizeAtTheDefaultTextSizeAndGrowsAsBodyTextDoes) {
  settings()->property_gtk_xft_dpi() = defaultDpi;
  applyScaledSystemFont(scaled, 13);
  applyScaledSystemFont(bold, 15, Pango::Weight::SEMIBOLD);
  applyScaledSystemFont(mono, 12, Pango::Weight::NORMAL, FontDesign::monospaced);
  EXPECT_TRUE(testing::spinUntil([&] { return drawnSize(scaled) == 13 && drawnSize(bold) == 15; }));
  EXPECT_DOUBLE_EQ(drawnSize(scaled), 13);
  EXPECT_DOUBLE_EQ(drawnSize(bold), 15);
  EXPECT_EQ(bold.get_pango_context()->get_font_description().get_weight(), Pango::Weight::SEMIBOLD);
  EXPECT_EQ(mono.get_pango_context()->get_font_description().get_family(), "monospace");
  const double bodyAtDefault = drawnSize(body);

  // 96 dots per inch become 144, so a font of 13 pixels must be drawn at 13 * 1.5 = 19.5.
  settings()->property_gtk_xft_dpi() = defaultDpi * 3 / 2;
  ASSERT_TRUE(testing::spinUntil([&] { return drawnSize(scaled) > 13; }));
  EXPECT_DOUBLE_EQ(drawnSize(scaled), 19.5);
  EXPECT_NEAR(drawnSize(body) / bodyAtDefault, 1.5, 0.001) << "in the same proportion as body text";

  // Set again, the newer size holds.
  applyScaledSystemFont(scaled, 11);
  // The old font measures 19.5 here and the new one 11 * 1.5 = 16.5, so a limit of 19 tells them
  // apart.
  ASSERT_TRUE(testing::spinUntil([&] { return drawnSize(scaled) < 19; }));
  EXPECT_DOUBLE_EQ(drawnSize(scaled), 16.5);
}

TEST(TypingIndicatorMotion, TheDotsBobOneAfterTheOther) {
  // Each dot starts 0.2 s after the one before and takes 0.6 s for a swing from 3 to -3. Dot 1 is
  // therefore up at 0.2 + 0.6 = 0.8 and dot 2 at 0.4 + 0.6 = 1.0.
  for (int dot = 0; dot < kTypingDots; ++dot) EXPECT_EQ(typingDotOffset(dot, 0), 3) << "still at first";
  EXPECT_LT(typingDotOffset(0, 0.1), 3) << "the first dot moves first";
  EXPECT_EQ(typingDotOffset(1, 0.1), 3);
  EXPECT_EQ(typingDotOffset(2, 0.3), 3);
  EXPECT_NEAR(typingDotOffset(0, 0.6), -3, 1e-9) << "up after one swing";
  EXPECT_NEAR(typingDotOffset(0, 1.2), 3, 1e-9) << "and back down after the next";
  EXPECT_NEAR(typingDotOffset(1, 0.8), -3, 1e-9);
  EXPECT_NEAR(typingDotOffset(2, 1.0), -3, 1e-9);
  EXPECT_NEAR(typingDotOffset(0, 0.3), 0, 1e-9) << "half way at half the swing";
  EXPECT_NEAR(easeInOut(0.1), 0.0195, 0.001) << "slow at the start";
  EXPECT_NEAR(easeInOut(0.9), 0.9805, 0.001) << "slow at the end";
}

TEST_F(SharedViewsGui, TheTypingIndicatorStartsStillAndAfreshEachTimeItIsShown) {
  TypingIndicatorView indicator;
  EXPECT_FALSE(indicator.isAnimating());
  box.append(indicator);
  ASSERT_TRUE(testing::spinUntil([&] { return indicator.get_mapped(); }));
  EXPECT_TRUE(indicator.isAnimating()) << "set when it comes on screen";
  ASSERT_TRUE(testing::spinUntil([&] { return indicator.get_width() > 0; }));
  EXPECT_EQ(indicator.get_width(), 50);
  EXPECT_EQ(indicator.get_height(), 22);
  ASSERT_TRUE(testing::spinUntil([&] { return indicator.dotOffsets()[0] < 3; })) << "the first dot bobs";

  indicator.set_visible(false);
  // Checked without running the main loop in between, so hiding must stop the motion and reset the
  // dots at once.
  EXPECT_FALSE(indicator.isAnimating());
  EXPECT_EQ(indicator.dotOffsets(), (std::array<double, 3>{3, 3, 3}));
  indicator.set_visible(true);
  ASSERT_TRUE(testing::spinUntil([&] { return indicator.get_mapped(); }));
  EXPECT_EQ(indicator.dotOffsets(), (std::array<double, 3>{3, 3, 3})) << "shown again, it starts from the still state";
  ASSERT_TRUE(testing::spinUntil([&] { return indicator.dotOffsets()[0] < 3; }));
  // The indicator is a local and is destroyed before the fixture's box, so it leaves the box
  // first.
  box.remove(indicator);
}

}  // namespace
}  // namespace wren::app

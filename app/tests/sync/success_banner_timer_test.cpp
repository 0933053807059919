// A success banner's 4 seconds: kept for the same text, restarted for a new one or after a gap.
#include <gtest/gtest.h>

#include "support/manual_scheduler.hpp"
#include "sync/success_banner_timer.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;

class SuccessBannerTimerTest : public ::testing::Test {
 protected:
  ManualScheduler clock;
  int dismissed = 0;
  SuccessBannerTimer timer{clock, [this] { ++dismissed; }};
};

TEST_F(SuccessBannerTimerTest, ClearsAfterFourSecondsAndTheSameTextAgainKeepsTheTimeRunning) {
  timer.show("Sync complete.");
  clock.advance(3000ms);
  timer.show("Sync complete.");
  clock.advance(999ms);
  EXPECT_EQ(dismissed, 0);
  clock.advance(1ms);
  EXPECT_EQ(dismissed, 1);
}

TEST_F(SuccessBannerTimerTest, ANewTextOrAClearedAndSetTextStartsTheFourSecondsAnew) {
  timer.show("Saved. Use Test Connection to check it works.");
  clock.advance(3000ms);
  timer.show("Sync complete.");
  clock.advance(3000ms);
  EXPECT_EQ(dismissed, 0) << "the new text has had 3 s only";
  timer.show(std::nullopt);
  timer.show("Sync complete.");
  clock.advance(3999ms);
  EXPECT_EQ(dismissed, 0);
  clock.advance(1ms);
  EXPECT_EQ(dismissed, 1);
}

TEST_F(SuccessBannerTimerTest, AHiddenBannerDismissesNothing) {
  timer.show("Sync complete.");
  timer.show(std::nullopt);
  clock.advance(10s);
  EXPECT_EQ(dismissed, 0);
  EXPECT_EQ(clock.pendingCount(), 0u);
}

}  // namespace
}  // namespace wren::app

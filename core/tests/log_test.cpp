/*
 * Checks that a named logger appends its name to the base target after `::`, and that a live
 * Capture sees lines as level, target and formatted message.
 */
#include "log.hpp"

#include <gtest/gtest.h>

namespace wren::log {
namespace {

TEST(Log, TargetsAndCapture) {
  Capture capture;
  logger()->warn("facade line");
  logger("session")->warn("Failed to commit: {}", "disk full");
  EXPECT_EQ(logger("session")->name(), "wrenfold_core::session");
  EXPECT_EQ(logger("session"), logger("session"));
  EXPECT_TRUE(capture.contains("warning wrenfold_core: facade line"));
  EXPECT_TRUE(capture.contains("warning wrenfold_core::session: Failed to commit: disk full"));
}

}  // namespace
}  // namespace wren::log

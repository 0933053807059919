/*
 * Feeds ErrorReporter fixed clocks and checks the report id and the Unix time it derives from
 * them.
 */
#include "error_report.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace wren::error_report {
namespace {

WallClock at(std::chrono::system_clock::duration since_epoch) {
  return [since_epoch] { return std::chrono::system_clock::time_point(since_epoch); };
}

TEST(ErrorReporter, IdsAndTimesFromTheClock) {
  using namespace std::chrono;
  // The id is the whole milliseconds since the epoch in lower-case hexadecimal: 1700000000000 is
  // 18bcfe56800, and the extra 999 microseconds are dropped.
  const auto clock = at(milliseconds(1700000000000) + microseconds(999));
  EXPECT_EQ(ErrorReporter::generate_report_id(clock), "wren-18bcfe56800");
  EXPECT_EQ(ErrorReporter::now_unix(clock), 1700000000u);
  EXPECT_EQ(ErrorReporter::generate_report_id(at(milliseconds(1700000000999))), "wren-18bcfe56be7");
  EXPECT_EQ(ErrorReporter::now_unix(at(milliseconds(1700000000999))), 1700000000u);

  EXPECT_EQ(ErrorReporter::generate_report_id(at(nanoseconds(0))), "wren-0");
  // A clock before the epoch gives zero; it neither wraps to a huge unsigned number nor prints a
  // minus sign.
  EXPECT_EQ(ErrorReporter::generate_report_id(at(-seconds(90))), "wren-0");
  EXPECT_EQ(ErrorReporter::now_unix(at(-seconds(90))), 0u);

  EXPECT_TRUE(ErrorReporter::generate_report_id().starts_with("wren-"));
  EXPECT_GT(ErrorReporter::now_unix(), 1700000000u);
}

}  // namespace
}  // namespace wren::error_report

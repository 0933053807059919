// The start-up check: a core from the same interface passes and gets the callback table; a
// core from another contract version or another description stops the process at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "runtime/core_call.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wrenfold_core {
namespace {

using runtime::InterfaceCheck;
using runtime::StartupOutcome;

const InterfaceCheck kMismatched[] = {
#include "wrenfold_core_checks_mismatch.inc"
};

// The core's own list of its items, as its contract tests read it.
struct CoreItem {
  const char* function;
  uint16_t (*checksum)();
  uint16_t value;
  const char* canonical;
};
const CoreItem kCoreItems[] = {
#include "wrenfold_core_items.inc"
};

int registrations = 0;
void countRegistration() { ++registrations; }
int lateChecks = 0;
// The comma operator counts the call and then yields 0 as the checksum.
uint16_t countLateCheck() { return ++lateChecks, 0; }
uint32_t version29() { return 29; }

TEST(StartupCheckTest, TheCoreBuiltFromTheSameDescriptionPasses) {
  registrations = 0;
  EXPECT_EQ(runtime::runStartupCheck(&ffi_wrenfold_core_contract_version, 30, runtime::interfaceChecks(),
                                     &countRegistration),
            StartupOutcome::passed);
  EXPECT_EQ(registrations, 1);
}

TEST(StartupCheckTest, EveryItemOfTheCoreIsCheckedOnce) {
  const auto checks = runtime::interfaceChecks();
  ASSERT_EQ(checks.size(), std::size(kCoreItems));
  for (const auto& item : kCoreItems) {
    size_t found = 0;
    // Items are matched by the address of their checksum function. With lists of equal length,
    // finding each item once leaves no check over.
    for (const auto& check : checks) found += check.checksum == item.checksum ? 1 : 0;
    EXPECT_EQ(found, 1u) << item.function;
  }
}

TEST(StartupCheckTest, AChangedDescriptionStopsAtItsFirstMismatch) {
  // A copy, because the checksum functions are replaced below.
  std::vector<InterfaceCheck> checks(std::begin(kMismatched), std::end(kMismatched));
  size_t first = 0;
  while (first < checks.size() && checks[first].checksum() == checks[first].expected) ++first;
  // Without a mismatch first would equal the size, and the test would prove nothing.
  ASSERT_LT(first, checks.size()) << "the changed field reaches no item";
  // With the first mismatch at index 3, entries from 4 on become counters, so a count of 0 shows
  // the run stopped there.
  for (size_t i = first + 1; i < checks.size(); ++i) checks[i].checksum = &countLateCheck;
  registrations = 0;
  lateChecks = 0;
  EXPECT_EQ(runtime::runStartupCheck(&ffi_wrenfold_core_contract_version, 30, checks, &countRegistration),
            StartupOutcome::checksumMismatch);
  EXPECT_EQ(lateChecks, 0);
  EXPECT_EQ(registrations, 0);
}

TEST(StartupCheckTest, AnotherContractVersionChecksNoItem) {
  // Begin and end come from two calls, which must therefore refer to the same storage.
  std::vector<InterfaceCheck> checks(runtime::interfaceChecks().begin(), runtime::interfaceChecks().end());
  for (auto& check : checks) check.checksum = &countLateCheck;
  lateChecks = 0;
  registrations = 0;
  EXPECT_EQ(runtime::runStartupCheck(&version29, 30, checks, &countRegistration),
            StartupOutcome::versionMismatch);
  EXPECT_EQ(lateChecks, 0);
  EXPECT_EQ(registrations, 0);
}

TEST(StartupCheckDeathTest, AMismatchedCoreStopsTheProcess) {
  // The check runs inside the death statement, in a child process, so the counters here do not
  // change.
  EXPECT_DEATH(runtime::actOnStartupOutcome(runtime::runStartupCheck(
                   &ffi_wrenfold_core_contract_version, 30, kMismatched, &countRegistration)),
               ::testing::HasSubstr("API checksum mismatch: try cleaning and rebuilding your project"));
  EXPECT_DEATH(runtime::actOnStartupOutcome(
                   runtime::runStartupCheck(&version29, 30, runtime::interfaceChecks(), &countRegistration)),
               ::testing::HasSubstr("contract version mismatch: try cleaning and rebuilding your project"));
}

}  // namespace
}  // namespace wrenfold_core

/*
 * Pins down when a device publishes its own history and reads other devices' history, which sync
 * options are offered, and what a device's identity and summary contain. Planning and affordances
 * are decided from plain values passed in, clock included, so their tests are tables of inputs and
 * exact results. Identities are random, so only their shape and difference are checked. The
 * summary is read back from a serialized sidecar.
 */
#include "auto_sync.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <regex>

#include "error.hpp"
#include "git_service/refs_sidecar.hpp"

namespace wren::auto_sync {
namespace {

constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t MIN = std::numeric_limits<int64_t>::min();

// The nested braces in the rows are positional. Conditions read as now, last export,
// oldest-to-newest edit still unpublished, others changed, folder still downloading; a plan reads
// as publish, read, seconds until the next try, reason.
struct PlanCase {
  const char* what;
  SyncTrigger trigger;
  SyncConditions conditions;
  SyncPlan plan;
};

// Rows pair up around the thresholds. With now at 1000, an edit at 970 is 30 seconds old and
// waits, while one at 910 is 90 seconds old and is published. An edit at 999 is published too when
// the last export was at 100, because 900 seconds is too long to keep waiting.
TEST(AutoSync, PlanHistorySync) {
  const std::string both = "publishing this device's work and reading everyone else's";
  const std::vector<PlanCase> cases = {
      {"settling", SyncTrigger::AppForegrounded, {1000, 1, 2, true, true}, {false, false, 60, "the sync folder is still downloading"}},
      {"nothing new", SyncTrigger::Periodic, {1000, 900, std::nullopt, false, false}, {false, false, 0, "nothing to exchange"}},
      {"nothing new, others changed", SyncTrigger::Periodic, {1000, 900, std::nullopt, true, false},
       {false, true, 0, "reading other devices' work"}},
      {"editing", SyncTrigger::DocumentSaved, {1000, 900, 970, false, false},
       {false, false, 60, "waiting for a pause in editing before publishing"}},
      {"pause reached", SyncTrigger::DocumentSaved, {1000, 900, 910, false, false},
       {true, false, 0, "publishing this device's work"}},
      {"old export", SyncTrigger::DocumentSaved, {1000, 100, 999, false, false},
       {true, false, 0, "publishing this device's work"}},
      {"backgrounding", SyncTrigger::AppBackgrounding, {1000, 999, 999, true, false},
       {true, false, 0, "publishing this device's work"}},
      {"first export", SyncTrigger::AppForegrounded, {1000, std::nullopt, 999, false, false}, {true, true, 0, both}},
      {"foreground waits", SyncTrigger::AppForegrounded, {1000, 999, 999, false, false},
       {false, true, 60, "reading other devices' work"}},
      // The differences saturate instead of wrapping: the distant past is long ago, the future not yet.
      {"distant past", SyncTrigger::DocumentSaved, {MAX, MAX, MIN, false, false},
       {true, false, 0, "publishing this device's work"}},
      {"far future", SyncTrigger::DocumentSaved, {MIN, MAX, MAX, false, false},
       {false, false, 60, "waiting for a pause in editing before publishing"}},
      {"now is min", SyncTrigger::Periodic, {MIN, MIN, MIN, false, false},
       {false, false, 60, "waiting for a pause in editing before publishing"}},
  };
  for (const auto& c : cases) EXPECT_EQ(plan_history_sync(c.trigger, c.conditions), c.plan) << c.what;
}

// Without a workspace nothing is offered, whatever the other inputs say. With one, the first flag
// follows sharing or located, the second follows remote, and the third is set when none of the
// three holds.
TEST(AutoSync, Affordances) {
  struct Case {
    bool workspace, sharing, located, remote;
    sync::SyncAffordances expected;
  };
  const std::vector<Case> cases = {
      {false, true, true, true, {false, false, false}}, {true, false, false, false, {false, false, true}},
      {true, true, false, true, {true, true, false}},   {true, false, true, false, {true, false, false}},
      {true, false, false, true, {false, true, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_sync_affordances(c.workspace, c.sharing, c.located, c.remote), c.expected);
  }
}

TEST(AutoSync, NewIdentitiesAreFreshHex) {
  auto first = new_device_identity("Laptop");
  auto second = new_device_identity("Laptop");
  // regex_match must cover the whole string, so these patterns also fix the lengths at 32 and 16
  // lower-case digits.
  const std::regex id("[0-9a-f]{32}");
  const std::regex nonce("[0-9a-f]{16}");
  EXPECT_TRUE(std::regex_match(first.id, id));
  EXPECT_TRUE(std::regex_match(first.instance_nonce, nonce));
  EXPECT_EQ(first.label, "Laptop");
  // Both identities use the same label, so a value derived from the label alone would fail here.
  EXPECT_NE(first.id, second.id);
  EXPECT_NE(first.instance_nonce, second.instance_nonce);
}

TEST(AutoSync, DescribeDeviceCountsFolders) {
  history_pack::RefsSidecar sidecar;
  sidecar.device_id = "0123456789abcdef0123456789abcdef";
  sidecar.label = "Desk";
  sidecar.exported_at = 1700000000;
  // The "_root" entry counts like a named folder, which gives 3 in the summary.
  sidecar.refs = {{"_root", std::string(40, 'a')}, {"Notes", std::string(40, 'b')}, {"x", std::string(40, 'c')}};
  auto summary = describe_device(sidecar.to_bytes());
  EXPECT_EQ(summary, (history_pack::DeviceSummary{sidecar.device_id, "Desk", 1700000000, 3}));
  // The byte 0xff cannot occur in UTF-8, so this is unreadable as a sidecar and must throw instead
  // of yielding an empty summary.
  EXPECT_THROW(describe_device(std::string("\xff\xfe", 2)), WrenError);
}

}  // namespace
}  // namespace wren::auto_sync

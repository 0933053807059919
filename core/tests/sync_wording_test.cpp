/*
 * Pins the sentences people read about sync, mostly by comparing whole strings, so a change of
 * wording has to be made here as well. Tables pair an error kind, a status or an outcome with its
 * expected text, and the describe functions are called directly with plain values. No server or
 * repository is involved and the tests share no state, so they can run in any order. Outcomes
 * yield two optional texts, and the noise rule decides whether the second is filled.
 */
#include "sync_wording.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace wren::sync_wording {
namespace {
using git_service::SyncState;
using git_service::SyncStatus;

TEST(SyncWording, EveryErrorKindHasItsSentenceAndOnlyOtherKeepsTheDetail) {
  // Every row is given the same detail, "libgit2 says no", so it would show up in any sentence
  // that let it through.
  const std::vector<std::pair<SyncError, std::string>> cases = {
      {SyncError::Network, "Couldn't reach the remote. Check your connection and try again."},
      {SyncError::AuthFailed, "The remote rejected your token. Check it hasn't expired and has write access."},
      {SyncError::NotFastForward, "The remote has changes this device doesn't. Pull first, then sync again."},
      {SyncError::RemoteNotFound, "That repository wasn't found. Check the URL, and that your token has access to it."},
      {SyncError::TlsCertificate, "Couldn't verify the remote's certificate."},
      {SyncError::UnrelatedHistory,
       "The remote still holds this workspace from before it was encrypted. Delete the repository on your host and "
       "sync again to replace it."},
      {SyncError::Other, "libgit2 says no"},
  };
  for (const auto& [kind, sentence] : cases) {
    EXPECT_EQ(describe_sync_error(kind, "libgit2 says no"), sentence) << static_cast<int>(kind);
  }
  // Other has no sentence to fall back on: without a detail the result is empty.
  EXPECT_EQ(describe_sync_error(SyncError::Other, ""), "");
}

TEST(SyncWording, StatusLines) {
  // Ahead and Behind each read only their own count: Behind with 7 ahead and 1 behind says "1
  // change". The largest uint32_t must print as 4294967295, which a signed conversion would turn
  // negative.
  const std::vector<std::pair<SyncStatus, std::string>> cases = {
      {{SyncState::InSync, 0, 0, 5}, "Up to date"},
      {{SyncState::Ahead, 1, 0, {}}, "1 change to send"},
      {{SyncState::Ahead, 2, 0, {}}, "2 changes to send"},
      {{SyncState::Behind, 7, 1, {}}, "1 change to bring down"},
      {{SyncState::Behind, 0, std::numeric_limits<uint32_t>::max(), {}}, "4294967295 changes to bring down"},
      {{SyncState::Diverged, 1, 1, {}}, "This device and the remote have both changed \u2014 sync keeps both"},
      {{SyncState::NoRemote, 0, 0, {}}, "No remote configured"},
      {{SyncState::NeverSynced, 0, 0, {}}, "Not synced yet"},
  };
  for (const auto& [status, line] : cases) EXPECT_EQ(describe_sync_status(status), line);
}

TEST(SyncWording, OutcomesFollowTheNoiseRule) {
  using sync::SyncOutcome;
  using sync::SyncOutcomeText;
  const std::string devices = "Brought in history from Desk, laptop.";
  // The last flag of an outcome decides the second text: true repeats the first, false leaves it
  // empty even when history came in. With nothing brought in or published, false gives no text at
  // all. The names go in as laptop, Desk and come out as Desk, laptop, so input order is not kept.
  const std::vector<std::pair<SyncOutcome, SyncOutcomeText>> cases = {
      {{{"laptop", "Desk"}, false, true}, {devices, devices}},
      {{{"laptop", "Desk"}, false, false}, {devices, std::nullopt}},
      {{{"laptop", "Desk"}, true, true},
       {devices + " Published this device's history.", devices + " Published this device's history."}},
      {{{}, true, false}, {"Published this device's history.", std::nullopt}},
      {{{}, false, true}, {"Everything is already up to date.", "Everything is already up to date."}},
      {{{}, false, false}, {std::nullopt, std::nullopt}},
  };
  for (const auto& [outcome, text] : cases) EXPECT_EQ(describe_sync_outcome(outcome), text);

  EXPECT_EQ(apply_noise_rule("Disk full", false), (SyncOutcomeText{"Disk full", std::nullopt}));
  EXPECT_EQ(apply_noise_rule("Disk full", true), (SyncOutcomeText{"Disk full", "Disk full"}));
}

TEST(SyncWording, WhereThisDevicesTextWentNamesTheCopy) {
  EXPECT_EQ(describe_moved_own_text({}), "");
  EXPECT_EQ(describe_moved_own_text({"Welcome (conflicted copy 2026-01-02 0304).md"}),
            "Another device changed a note at the same time as this one. What you wrote here is now in "
            "\u201cWelcome (conflicted copy 2026-01-02 0304).md\u201d, and the note shows the other device's version.");
  // Only the first copy is named and the rest are counted, so two copies read as one name "and 1
  // more copy".
  const std::string two = describe_moved_own_text({"a (conflicted copy x).md", "b (conflicted copy x).md"});
  EXPECT_NE(two.find("\u201ca (conflicted copy x).md\u201d and 1 more copy;"), std::string::npos) << two;
  // That phrase belongs to CONFLICTED_COPY_EXPLANATION, where the local version stays in place.
  // Here the local text has moved into the copy, so it would be untrue.
  EXPECT_EQ(two.find("left exactly as it was"), std::string::npos);
}

TEST(SyncWording, ConflictedCopiesAndFixedSentences) {
  EXPECT_EQ(describe_conflicted_copies(1), "1 file was changed on two devices \u2014 both versions kept");
  // Zero takes the plural form; only exactly one is singular.
  EXPECT_EQ(describe_conflicted_copies(0), "0 files were changed on two devices \u2014 both versions kept");
  EXPECT_EQ(describe_conflicted_copies(2), "2 files were changed on two devices \u2014 both versions kept");
  EXPECT_EQ(CONFLICTED_COPY_EXPLANATION,
            "Your version was left exactly as it was. The other device's version is alongside it.");
  EXPECT_EQ(DEVICE_REMOVAL_EFFECT,
            "Removing a device takes its history out of this folder and off this device. If that device is still "
            "running, it will publish again next time it syncs.");
  EXPECT_EQ(DEVICE_REMOVED, "Removed. If that device is still running, it will publish again.");
  EXPECT_EQ(CANNOT_REMOVE_THIS_DEVICE, "This is the device you're using. Turn off folder sync instead.");
}

}  // namespace
}  // namespace wren::sync_wording

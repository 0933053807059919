// The confirmation before encrypting: its wording for what the preflight found, and its steps:
// nothing is enabled by Cancel or a dismissal, a confirmation enables once, only after the sheet
// has gone, and only while the window still has a workspace; the timelines reload after it.
#include <gtest/gtest.h>

#include "encryption/encryption_confirmation.hpp"

namespace wren::app {
namespace {

// The wording follows two independent inputs. The number of versions picks the explanation and
// decides whether there is a caption, while the warning depends on pushed alone. One version takes
// the singular, and 4294967295, the largest 32-bit count, must be printed as unsigned.
TEST(EncryptionConfirmationText, SaysWhatIsReEncryptedAndWarnsOnlyWhenPushed) {
  const struct {
    uint32_t versions;
    bool pushed;
    const char* explanation;
  } cases[] = {
      {0, false,
       "Everything saved from now on will be encrypted before it reaches your remote. Your notes on disk are not "
       "touched \u2014 they stay plain Markdown."},
      {1, false,
       "Your existing history will be re-encrypted too \u2014 1 saved version. Without this, versions saved before now "
       "would stay readable to anyone who got hold of your remote."},
      {3, true,
       "Your existing history will be re-encrypted too \u2014 3 saved versions. Without this, versions saved before "
       "now would stay readable to anyone who got hold of your remote."},
      {4294967295u, false,
       "Your existing history will be re-encrypted too \u2014 4294967295 saved versions. Without this, versions saved "
       "before now would stay readable to anyone who got hold of your remote."},
  };
  for (const auto& c : cases) {
    const auto text = encryptionConfirmationText({c.versions, c.pushed});
    EXPECT_EQ(text.explanation, c.explanation) << c.versions;
    EXPECT_EQ(text.caption.has_value(), c.versions != 0) << c.versions;
    EXPECT_EQ(text.pushedWarning.has_value(), c.pushed) << c.versions;
  }
  EXPECT_EQ(*encryptionConfirmationText({2, false}).caption,
            "This can't be undone, and it takes a moment on a large workspace. Your notes on disk are not touched "
            "\u2014 they stay plain Markdown.");
  // Zero versions with a synced workspace is the pair the table leaves out; the warning appears
  // even when there is no history to re-encrypt.
  EXPECT_EQ(*encryptionConfirmationText({0, true}).pushedWarning,
            "You've already synced this workspace. The next sync replaces the history on your remote with the "
            "encrypted one, and other devices need the recovery code from then on. Your host may keep the old "
            "readable versions in its storage for a while; to be sure they are gone, delete the repository on your "
            "host and sync again.");
}

// Stands in for the window and writes down each step in order. The steps capture the address of
// this record, so it must not be copied or moved: the copy's flow would still write to the
// original.
struct FlowRecord {
  std::optional<std::string> root = "/notes";
  std::vector<std::string> calls;
  EncryptionConfirmationFlow flow{EncryptionConfirmationSteps{
      [this] { calls.push_back("dismiss"); }, [this] { return root; },
      [this](const std::string& r) { calls.push_back("enable " + r); },
      [this](const std::string& r) { calls.push_back("file history " + r); },
      [this](const std::string& r) { calls.push_back("workspace history " + r); }}};
};

TEST(EncryptionConfirmationFlow, OnlyAConfirmedSheetThatHasGoneEnablesAndThenTheTimelinesReload) {
  using Calls = std::vector<std::string>;
  {
    FlowRecord cancelled;
    cancelled.flow.cancel();
    cancelled.flow.sheetClosed();
    EXPECT_EQ(cancelled.calls, Calls{"dismiss"}) << "Cancel, Escape or a close enables nothing";
  }
  {
    FlowRecord confirmed;
    // Confirming only stores the answer and asks for the sheet to be dismissed. The enabling waits
    // for sheetClosed(), so both calls are needed, in this order.
    confirmed.flow.confirm();
    EXPECT_EQ(confirmed.calls, Calls{"dismiss"}) << "nothing is enabled while the sheet is still there";
    confirmed.flow.sheetClosed();
    // The first close used up the answer, so a repeated one adds no second enable.
    confirmed.flow.sheetClosed();
    EXPECT_EQ(confirmed.calls,
              (Calls{"dismiss", "enable /notes", "file history /notes", "workspace history /notes"}))
        << "one enable, then both reloads, however often the close is told";
    // A later sheet that is cancelled does not inherit the earlier answer.
    confirmed.calls.clear();
    confirmed.flow.cancel();
    confirmed.flow.sheetClosed();
    EXPECT_EQ(confirmed.calls, Calls{"dismiss"});
  }
  {
    FlowRecord closedMeanwhile;
    closedMeanwhile.flow.confirm();
    // Takes the workspace away between the answer and the close, when there is no longer anything
    // to encrypt.
    closedMeanwhile.root.reset();
    closedMeanwhile.flow.sheetClosed();
    EXPECT_EQ(closedMeanwhile.calls, Calls{"dismiss"}) << "the workspace closed before the sheet went";
    // A root that appears later must not be encrypted on the strength of a confirmation given for
    // "/notes". The close without a root has already consumed the answer.
    closedMeanwhile.root = "/other";
    closedMeanwhile.flow.sheetClosed();
    EXPECT_EQ(closedMeanwhile.calls, Calls{"dismiss"}) << "the answer is spent";
  }
  {
    FlowRecord moved;
    moved.flow.confirm();
    // The enable and both reloads go to "/moved", so the root is not captured at confirm().
    moved.root = "/moved";
    moved.flow.sheetClosed();
    EXPECT_EQ(moved.calls, (Calls{"dismiss", "enable /moved", "file history /moved", "workspace history /moved"}))
        << "the root is read again once the sheet has gone";
  }
}

}  // namespace
}  // namespace wren::app

/*
 * Turns the results of a sync into finished English sentences, choosing by enum value, count and
 * flag and keeping no state. Most functions map one input to one sentence. The report on a folder
 * exchange is built in two steps: describe_sync_outcome() collects the sentences, and
 * apply_noise_rule() settles whether they appear as a banner too.
 */
#include "sync_wording.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace wren::sync_wording {
namespace {

// `what` follows the noun: 1 and "to send" give "1 change to send", 3 gives "3 changes to send".
std::string changes(uint32_t count, std::string_view what) {
  return fmt::format("{} change{} {}", count, count == 1 ? "" : "s", what);
}

// The separator goes in front of a part once there is text, so none trails at the end and an empty
// list gives an empty string.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const auto& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

}  // namespace

std::string describe_sync_error(SyncError kind, const std::string& detail) {
  switch (kind) {
    case SyncError::Network:
      return "Couldn't reach the remote. Check your connection and try again.";
    case SyncError::AuthFailed:
      return "The remote rejected your token. Check it hasn't expired and has write access.";
    case SyncError::NotFastForward:
      return "The remote has changes this device doesn't. Pull first, then sync again.";
    case SyncError::RemoteNotFound:
      return "That repository wasn't found. Check the URL, and that your token has access to it.";
    case SyncError::TlsCertificate:
      return "Couldn't verify the remote's certificate.";
    case SyncError::UnrelatedHistory:
      return "The remote still holds this workspace from before it was encrypted. Delete the repository on "
             "your host and sync again to replace it.";
    // Leaves the switch for the return of `detail`, the one case where the caller's text is shown.
    case SyncError::Other:
      break;
  }
  return detail;
}

// The state alone picks the sentence; the counts are read just for Ahead and Behind.
std::string describe_sync_status(const git_service::SyncStatus& status) {
  using git_service::SyncState;
  switch (status.state) {
    case SyncState::InSync:
      return "Up to date";
    case SyncState::Ahead:
      return changes(status.ahead, "to send");
    case SyncState::Behind:
      return changes(status.behind, "to bring down");
    case SyncState::Diverged:
      return "This device and the remote have both changed \u2014 sync keeps both";
    case SyncState::NoRemote:
      return "No remote configured";
    case SyncState::NeverSynced:
      break;
  }
  return "Not synced yet";
}

sync::SyncOutcomeText describe_sync_outcome(const sync::SyncOutcome& outcome) {
  std::vector<std::string> sentences;
  if (!outcome.imported_devices.empty()) {
    // Sorts a copy, so the sentence doesn't depend on the order in which devices were read and the
    // caller's record stays unchanged.
    std::vector<std::string> labels = outcome.imported_devices;
    std::sort(labels.begin(), labels.end());
    sentences.push_back(fmt::format("Brought in history from {}.", joined(labels, ", ")));
  }
  if (outcome.exported) sentences.emplace_back("Published this device's history.");
  if (sentences.empty()) {
    // Nothing happened: an automatic exchange stays silent, without even a status line, but a
    // person who asked gets an answer.
    if (!outcome.user_initiated) return {};
    return apply_noise_rule("Everything is already up to date.", true);
  }
  return apply_noise_rule(joined(sentences, " "), outcome.user_initiated);
}

sync::SyncOutcomeText apply_noise_rule(std::string message, bool user_initiated) {
  sync::SyncOutcomeText text;
  // The banner takes its copy first, because the next line moves the message away.
  if (user_initiated) text.banner = message;
  text.status_line = std::move(message);
  return text;
}

std::string describe_moved_own_text(const std::vector<std::string>& copies) {
  // Needed before front(), which is undefined on an empty vector.
  if (copies.empty()) return {};
  std::string first = fmt::format("\u201c{}\u201d", copies.front());
  if (copies.size() == 1) {
    return "Another device changed a note at the same time as this one. What you wrote here is now in " + first +
           ", and the note shows the other device's version.";
  }
  // The first copy is named and the rest are counted: two copies end in "and 1 more copy", three
  // in "and 2 more copies".
  return fmt::format("Other devices changed {} notes at the same time. What you wrote here is now in {} and {} more "
                     "cop{}; the notes show the other devices' versions.",
                     copies.size(), first, copies.size() - 1, copies.size() == 2 ? "y" : "ies");
}

std::string describe_conflicted_copies(uint32_t count) {
  if (count == 1) return "1 file was changed on two devices \u2014 both versions kept";
  return fmt::format("{} files were changed on two devices \u2014 both versions kept", count);
}

}  // namespace wren::sync_wording

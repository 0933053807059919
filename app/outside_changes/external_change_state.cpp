/*
 * Maps a notice to its sentence, its buttons and its identifier by switching on the kind; nothing
 * is stored between calls. The merge offer and refusedSave count for a conflict alone. The
 * switches have no default, so a compiler can warn about a kind that is added but not handled, and
 * the return after each switch serves values outside the enum.
 */
#include "outside_changes/external_change_state.hpp"

namespace wren::app {

namespace {

std::string quoted(const std::string& name) { return "\u201C" + name + "\u201D"; }

}  // namespace

std::string bannerMessage(const ExternalChangeState& state) {
  using Kind = ExternalChangeState::Kind;
  switch (state.kind) {
    case Kind::conflict:
      if (state.merge == ExternalChangeState::Merge::overlap) {
        const uint32_t n = state.overlapCount;
        // With a.md and a count of 1 this reads “a.md” changed on disk, and 1 part changed in both
        // places; a count of 3 gives 3 parts.
        return quoted(state.fileName) + " changed on disk, and " + std::to_string(n) + (n == 1 ? " part" : " parts") +
               " changed in both places.";
      }
      return quoted(state.fileName) + " changed on disk, and you have unsaved edits.";
    case Kind::reloaded: return "Reloaded: " + quoted(state.fileName) + " changed on disk.";
    case Kind::merged: return "Merged changes made outside Wrenfold into your edits.";
    case Kind::deleted:
      return quoted(state.fileName) + " was deleted or moved. Your text is still open; Save puts it back.";
  }
  return {};
}

std::vector<BannerButton> bannerButtons(const ExternalChangeState& state) {
  using Kind = ExternalChangeState::Kind;
  const BannerButton dismiss{"Dismiss", BannerAction::dismiss};
  switch (state.kind) {
    case Kind::conflict: {
      // An overlap after a refused save gives Resolve…, Reload, Overwrite, Dismiss. A conflict
      // with no merge to offer and no refused save gives Reload, Keep mine, Dismiss.
      std::vector<BannerButton> buttons;
      if (state.merge == ExternalChangeState::Merge::overlap) buttons.push_back({"Resolve\u2026", BannerAction::openMerge});
      if (state.merge == ExternalChangeState::Merge::review) buttons.push_back({"Merge\u2026", BannerAction::openMerge});
      buttons.push_back({"Reload", BannerAction::reload});
      // The label differs but the action is the same; the model looks at refusedSave itself to
      // decide whether to save.
      buttons.push_back({state.refusedSave ? "Overwrite" : "Keep mine", BannerAction::keepMine});
      buttons.push_back(dismiss);
      return buttons;
    }
    case Kind::deleted: return {{"Save", BannerAction::saveDeleted}, dismiss};
    case Kind::reloaded:
    case Kind::merged: return {dismiss};
  }
  return {};
}

std::string bannerIdentifier(const ExternalChangeState& state) {
  using Kind = ExternalChangeState::Kind;
  switch (state.kind) {
    case Kind::conflict: return "externalChangeConflict";
    case Kind::deleted: return "externalChangeDeleted";
    case Kind::reloaded:
    case Kind::merged: return "externalChangeInfo";
  }
  return {};
}

}  // namespace wren::app

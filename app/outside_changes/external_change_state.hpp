// The outside-change notice of one window: what happened to its file on disk, the words the
// banner shows for it and the buttons it offers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wren::app {

struct ExternalChangeState {
  enum class Kind { conflict, reloaded, merged, deleted };
  // What the merge can offer a conflict; the other kinds carry `none`.
  enum class Merge { none, overlap, review };

  // New for every banner raised: a banner raised again for another event is another banner.
  uint64_t id = 0;
  Kind kind = Kind::reloaded;
  // The conflict came from a save the core refused: "Overwrite" instead of "Keep mine", and
  // keeping or merging saves at once.
  bool refusedSave = false;
  std::string fileName;
  Merge merge = Merge::none;
  uint32_t overlapCount = 0;  // with Merge::overlap

  bool operator==(const ExternalChangeState&) const = default;
  // Information only: closes itself after a few seconds.
  bool informational() const { return kind == Kind::reloaded || kind == Kind::merged; }
};

enum class BannerAction { openMerge, reload, keepMine, saveDeleted, dismiss };

struct BannerButton {
  std::string label;
  BannerAction action;
  bool operator==(const BannerButton&) const = default;
};

std::string bannerMessage(const ExternalChangeState& state);
std::vector<BannerButton> bannerButtons(const ExternalChangeState& state);
// The accessibility identifier of the banner of that kind.
std::string bannerIdentifier(const ExternalChangeState& state);

}  // namespace wren::app

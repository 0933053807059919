// The edit a finished reply carries: a tool call (the whole note) wins over search/replace
// blocks, which are matched against the text they are applied to. Either is applied only to
// the note as it stands when the edit lands, so no key typed meanwhile is lost: a whole-note
// replacement whose note has changed since it was asked for is refused, blocks are matched again.
#pragma once

#include <optional>
#include <string>

namespace wren::app {

struct ReplyEdit {
  // stale: blocks that match only the note the request carried, which has changed since;
  // unmatched: blocks that match neither that note nor the note now.
  enum class Kind { wholeNote, blocks, stale, unmatched };
  Kind kind;
  std::string newText;
  // The note the edit was made against: the text sent with the request for a whole note, the
  // text the blocks were matched in for blocks.
  std::string basis;
};

// Any thread. `sentText`: the note the request carried; `currentText`: the note now.
std::optional<ReplyEdit> replyEdit(const std::string& reply, const std::string& sentText,
                                   const std::string& currentText);

// Whether the reply asks for an edit at all: a tool call or a search/replace block.
bool replyCarriesEdit(const std::string& reply);

struct EditLanding {
  std::optional<std::string> newText;  // the note to show, or none
  bool refused = false;                // the reply had an edit, but it no longer fits the note
  bool unmatched = false;              // the reply's blocks match nothing in the note
};

// Main thread, with the note as it is when the edit lands.
EditLanding landEdit(const ReplyEdit& edit, const std::string& reply, const std::string& noteNow);

}  // namespace wren::app

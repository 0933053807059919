/*
 * Works out what a finished reply would do to the note, in two steps. replyEdit() finds the edit
 * and records in basis the text it was made against; landEdit() later compares that basis with the
 * note at that moment and returns the text to show or the reason there is none. Neither changes
 * the note itself.
 */
#include "assistant/reply_edit.hpp"

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

namespace core = wrenfold_core;

std::optional<ReplyEdit> replyEdit(const std::string& reply, const std::string& sentText,
                                   const std::string& currentText) {
  if (core::EditApplication tool = core::parseToolCallBlock(reply); tool.wasApplied) {
    return ReplyEdit{ReplyEdit::Kind::wholeNote, std::move(tool.newText), sentText};
  }
  if (core::EditApplication blocks = core::applySearchReplaceBlocks(currentText, reply); blocks.wasApplied) {
    return ReplyEdit{ReplyEdit::Kind::blocks, std::move(blocks.newText), currentText};
  }
  // Tried only if the two texts differ, since equal texts would fail just as they did above.
  if (currentText != sentText && core::applySearchReplaceBlocks(sentText, reply).wasApplied) {
    return ReplyEdit{ReplyEdit::Kind::stale, {}, sentText};
  }
  if (replyCarriesEdit(reply)) return ReplyEdit{ReplyEdit::Kind::unmatched, {}, currentText};
  // No edit at all: the reply is plain conversation.
  return std::nullopt;
}

bool replyCarriesEdit(const std::string& reply) {
  // The markers a block opens and closes with, as the core reads them.
  return core::parseToolCallBlock(reply).wasApplied ||
         (reply.find("<<<<") != std::string::npos && reply.find(">>>>") != std::string::npos);
}

EditLanding landEdit(const ReplyEdit& edit, const std::string& reply, const std::string& noteNow) {
  if (edit.kind == ReplyEdit::Kind::unmatched) return {std::nullopt, false, true};
  if (edit.kind == ReplyEdit::Kind::stale) return {std::nullopt, true};
  if (noteNow == edit.basis) return {edit.newText, false};
  // A whole note has no blocks to match again, and using it would overwrite what was typed since.
  if (edit.kind == ReplyEdit::Kind::wholeNote) return {std::nullopt, true};
  // Keys were typed while the blocks were matched: match them again in the note as it is.
  core::EditApplication again = core::applySearchReplaceBlocks(noteNow, reply);
  if (!again.wasApplied) return {std::nullopt, true};
  return {std::move(again.newText), false};
}

}  // namespace wren::app

/*
 * Shows how far the sealing of the history has come, as a bar with a sentence under it, redrawn on
 * each change of the model and hidden when no sealing runs.
 */
#include "encryption/gtk/sealing_progress_row.hpp"

namespace wren::app {

std::string sealingProgressSentence(const wrenfold_core::SealingProgress& progress) {
  // Until the core has counted the versions there is nothing to count against.
  if (progress.total == 0) return "Sealing the version history\u2026";
  return "Sealing version " + std::to_string(progress.sealed) + " of " + std::to_string(progress.total);
}

SealingProgressRow::SealingProgressRow(EncryptionModel& model)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 6), model_(model) {
  set_name(sealing_progress_names::kRow);
  bar_.set_name(sealing_progress_names::kBar);
  text_.set_name(sealing_progress_names::kText);
  text_.set_xalign(0);
  text_.add_css_class("caption");
  text_.add_css_class("dim-label");
  append(bar_);
  append(text_);
  changed_ = model_.changed.connect([this] { follow(); });
  follow();
}

SealingProgressRow::~SealingProgressRow() { changed_.disconnect(); }

void SealingProgressRow::follow() {
  const auto& progress = model_.sealing();
  set_visible(progress.has_value());
  // The bar and text keep their last values while hidden; the next sealing overwrites them.
  if (!progress) return;
  if (progress->total == 0) {
    // Moves the bar one step for each model change, as no timer drives it.
    bar_.pulse();
  } else {
    // The cast keeps the fraction: 3 of 12 gives 0.25, where whole-number division would give 0.
    bar_.set_fraction(static_cast<double>(progress->sealed) / progress->total);
  }
  text_.set_text(sealingProgressSentence(*progress));
}

}  // namespace wren::app

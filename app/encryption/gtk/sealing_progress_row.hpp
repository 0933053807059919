// A bar and "Sealing version N of M" while the window's history is being sealed; hidden otherwise.
#pragma once

#include <gtkmm.h>

#include <string>

#include "encryption/encryption_model.hpp"

namespace wren::app {

namespace sealing_progress_names {
inline constexpr char kRow[] = "rt.encryption.sealing";
inline constexpr char kBar[] = "rt.encryption.sealingBar";
inline constexpr char kText[] = "rt.encryption.sealingText";
}  // namespace sealing_progress_names

std::string sealingProgressSentence(const wrenfold_core::SealingProgress& progress);

class SealingProgressRow : public Gtk::Box {
 public:
  explicit SealingProgressRow(EncryptionModel& model);
  ~SealingProgressRow() override;

 private:
  void follow();

  EncryptionModel& model_;
  Gtk::ProgressBar bar_;
  Gtk::Label text_;
  sigc::connection changed_;
};

}  // namespace wren::app

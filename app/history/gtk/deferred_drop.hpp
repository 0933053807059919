// Destroys a closed sheet on the next turn of the main loop: the sheet's own handler may be the
// one closing it. Whatever is still waiting goes with the owner.
#pragma once

#include <glibmm/main.h>

#include <memory>

namespace wren::app {

template <class Sheet>
class DeferredDrop {
 public:
  DeferredDrop() = default;
  DeferredDrop(const DeferredDrop&) = delete;
  DeferredDrop& operator=(const DeferredDrop&) = delete;
  ~DeferredDrop() { idle_.disconnect(); }

  void drop(std::unique_ptr<Sheet> sheet) {
    if (!sheet) return;
    sheet->hide();
    closing_ = std::move(sheet);
    idle_.disconnect();
    idle_ = Glib::signal_idle().connect([this] {
      closing_.reset();
      return false;
    });
  }

 private:
  std::unique_ptr<Sheet> closing_;
  sigc::connection idle_;
};

}  // namespace wren::app

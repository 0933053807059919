// The diff page in a web view: built once with its first texts, then kept in step by script.
#pragma once

#include <memory>

#include "pages/diff_page_sync.hpp"
#include "pages/gtk/page_host.hpp"

namespace wren::app {

class DiffWebView {
 public:
  explicit DiffWebView(const DiffInputs& initial);

  void update(const DiffInputs& wanted) { sync_->update(wanted); }
  bool isReady() const { return sync_->isReady(); }
  Gtk::Widget& widget() { return page_.widget(); }
  PageHost& page() { return page_; }

 private:
  // Made before the page, which may deliver a message as soon as it exists.
  std::unique_ptr<DiffPageSync> sync_;
  PageHost page_;
};

}  // namespace wren::app

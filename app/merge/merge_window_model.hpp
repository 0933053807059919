// One merge window: the three versions of an outside change the user resolves by hand on the
// merge page, and the page's answers. Apply writes the result through the document session,
// refusing when the window's text or the disk moved on meanwhile; Refresh starts over from the
// disk as it is now. No GTK: the hosting view hands page messages in and scripts out.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

// A page message: its "type" and the one text field a type may carry ("result", "message").
struct MergePageMessage {
  std::string type;
  std::optional<std::string> text;
};

class MergeWindowModel : public std::enable_shared_from_this<MergeWindowModel> {
 public:
  MergeWindowModel(std::shared_ptr<wrenfold_core::DocumentSession> session, std::string heading,
                   wrenfold_core::MergeSession merge);

  const std::string& heading() const { return heading_; }
  const wrenfold_core::MergeSession& session() const { return merge_; }

  // Evaluates a script in the page; until the page exists scripts are dropped.
  std::function<void(const std::string& script)> send = [](const std::string&) {};
  std::function<void(const wrenfold_core::DocumentState&)> onApplied = [](const wrenfold_core::DocumentState&) {};
  std::function<void()> onCancelled = [] {};

  // Its owner may drop the model in answer to a message: held by a shared_ptr, it lives to the end.
  void handleMessage(const MergePageMessage& message);
  void apply(const std::string& result);
  void refresh();

  static std::string failureMessage(const wrenfold_core::WrenError& error);

 private:
  void applyFailed(const std::string& message, bool canRefresh);

  std::shared_ptr<wrenfold_core::DocumentSession> documentSession_;
  std::string heading_;
  wrenfold_core::MergeSession merge_;
};

}  // namespace wren::app

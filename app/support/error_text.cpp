#include "support/error_text.hpp"

#include "support/file_name.hpp"

namespace wren::app {

namespace {

struct Sentence {
  std::string operator()(const wrenfold_core::WrenError::IoError& e) const { return e.message; }
  std::string operator()(const wrenfold_core::WrenError::JsonError& e) const { return e.message; }
  std::string operator()(const wrenfold_core::WrenError::Generic& e) const { return e.message; }
  std::string operator()(const wrenfold_core::WrenError::SyncFailed& e) const { return e.message; }
  std::string operator()(const wrenfold_core::WrenError::FileChangedOnDisk& e) const {
    return "\u201C" + fileNameOf(e.path) +
           "\u201D changed on disk since it was opened. Reload it, or keep your version and save again.";
  }
  std::string operator()(const wrenfold_core::WrenError::NothingToMerge&) const {
    return "There's nothing to merge: the file on disk matches your last save.";
  }
  std::string operator()(const wrenfold_core::WrenError::AlreadyOpen&) const {
    return "That file is already open in another window.";
  }
};

}  // namespace

std::string errorSentence(const wrenfold_core::WrenError& error) { return std::visit(Sentence{}, error.value()); }

}  // namespace wren::app

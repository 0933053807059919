/*
 * Turns a core error into alert text by visiting its variant: Sentence has one overload per case,
 * and most cases carry or build their sentence directly. I/O errors take a longer way through
 * systemErrorSentence, which asks systemCauseOf to recover the cause from the message's wording or
 * its trailing error number. The optional file supplies the quoted name and the verb along that
 * way.
 */
#include "support/error_text.hpp"

#include <cerrno>
#include <regex>

#include "support/file_name.hpp"

namespace wren::app {

namespace {

std::string quoted(const std::string& path) { return "\u201C" + fileNameOf(path) + "\u201D"; }

}  // namespace

std::string systemErrorSentence(const std::string& message, const std::optional<FileAttempt>& file) {
  const SystemCause cause = systemCauseOf(message);
  // The lower-case fallback suits the middle of a sentence; the cases that start with the name
  // write "The file" themselves.
  const std::string name = file ? quoted(file->path) : "the file";
  // Without a file the attempt counts as opening. A save of "/n/a.md" refused with EACCES reads:
  // You don't have permission to save “a.md”.
  const bool saving = file && file->act == FileAttempt::Act::save;
  switch (cause) {
    case SystemCause::encoding:
      return (file ? name : "The file") + " is not UTF-8 text, so it cannot be opened here.";
    case SystemCause::permission:
      return "You don't have permission to " + std::string(saving ? "save " : "open ") + name + ".";
    case SystemCause::notFound:
      return (file ? name : "The file") + " could not be found. It may have been moved, renamed or deleted.";
    case SystemCause::diskFull:
      return (file ? name : "The file") + " could not be saved because the disk is full.";
    case SystemCause::other:
      break;
  }
  return file ? name + ": " + message : message;
}

namespace {

struct Sentence {
  // Held by reference, so a Sentence must not outlive the optional it was built from;
  // errorSentence uses it within one expression.
  const std::optional<FileAttempt>& file;

  std::string operator()(const wrenfold_core::WrenError::IoError& e) const {
    return systemErrorSentence(e.message, file);
  }
  std::string operator()(const wrenfold_core::WrenError::JsonError& e) const { return e.message; }
  std::string operator()(const wrenfold_core::WrenError::Generic& e) const { return e.message; }
  std::string operator()(const wrenfold_core::WrenError::SyncFailed& e) const { return e.message; }
  std::string operator()(const wrenfold_core::WrenError::FileChangedOnDisk& e) const {
    // The name comes from the error itself, so it is shown even when the caller passed no file.
    return quoted(e.path) + " changed on disk since it was opened. Reload it, or keep your version and save again.";
  }
  std::string operator()(const wrenfold_core::WrenError::NothingToMerge&) const {
    return "There's nothing to merge: the file on disk matches your last save.";
  }
  std::string operator()(const wrenfold_core::WrenError::AlreadyOpen&) const {
    return "That file is already open in another window.";
  }
};

}  // namespace

SystemCause systemCauseOf(const std::string& ioMessage) {
  // Encoding failures are recognised by wording alone, before an error number is looked for.
  if (ioMessage.find("not contain valid UTF-8") != std::string::npos ||
      ioMessage.find("not valid UTF-8") != std::string::npos) {
    return SystemCause::encoding;
  }
  // The platform's I/O errors end in "(os error N)", N the errno value.
  static const std::regex osError(R"(\(os error (\d+)\)$)");
  std::smatch match;
  // The number must close the message: "denied (os error 13)" yields 13, but the same text with
  // words after the bracket counts as `other`.
  if (!std::regex_search(ioMessage, match, osError)) return SystemCause::other;
  switch (std::stoi(match[1].str())) {
    case EACCES:
    case EPERM:
    // A read-only file system is told as missing permission.
    case EROFS:
      return SystemCause::permission;
    case ENOENT:
      return SystemCause::notFound;
    case ENOSPC:
    // A used-up quota is told as a full disk.
    case EDQUOT:
      return SystemCause::diskFull;
    default:
      return SystemCause::other;
  }
}

std::string errorSentence(const wrenfold_core::WrenError& error, const std::optional<FileAttempt>& file) {
  return std::visit(Sentence{file}, error.value());
}

}  // namespace wren::app

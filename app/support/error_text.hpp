// What an alert says about a failure of the core: a sentence a user understands, never the
// reflected form of the error value (type, case, payload) nor the system's own wording, which go
// to the log instead.
#pragma once

#include <optional>
#include <string>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

// The file a failure happened on, and whether it was being opened or saved.
struct FileAttempt {
  enum class Act { open, save };
  std::string path;
  Act act = Act::open;
};

// The system's reasons a file fails that a user can act on; `other` for the rest.
enum class SystemCause { encoding, permission, notFound, diskFull, other };

// Read from an I/O error's text: "stream did not contain valid UTF-8", "… (os error 13)".
SystemCause systemCauseOf(const std::string& ioMessage);

// The sentence for an I/O error's text, naming the file when there is one.
std::string systemErrorSentence(const std::string& ioMessage, const std::optional<FileAttempt>& file);

// "“latin1.md” is not UTF-8 text, so it cannot be opened here.", "“a.md” changed on disk …".
// Without a file, a system cause is told of "the file"; an error of no known cause keeps the
// core's own sentence (after the file's name, when there is one).
std::string errorSentence(const wrenfold_core::WrenError& error, const std::optional<FileAttempt>& file = std::nullopt);

}  // namespace wren::app

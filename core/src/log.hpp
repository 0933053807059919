// The core's loggers: "wrenfold_core" for the facade, "wrenfold_core::<module>" for the others.
#pragma once

#include <spdlog/spdlog.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wren::log {

// Installs the sinks and the level filter from WREN_LOG (spdlog's syntax, default "warn")
// unless they are installed already. Every logger() call does this first.
void install();

// The logger of a module; an empty module names the facade's "wrenfold_core".
std::shared_ptr<spdlog::logger> logger(std::string_view module = {});

// Captures every log line while alive, as "<level> <target>: <message>", for tests.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  std::vector<std::string> lines() const;
  bool contains(std::string_view line) const;

 private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
  spdlog::level::level_enum saved_level_;
};

}  // namespace wren::log

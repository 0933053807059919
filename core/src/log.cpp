/*
 * Named loggers share one distributing sink, so an output added to it receives the lines of
 * loggers that already exist as well as later ones. The first request for a logger sets up
 * standard error output and the level filter, then finds or creates the logger in spdlog's
 * registry. A capture hooks a second, in-memory output into the same sink and changes the global
 * level until it is destroyed.
 */
#include "log.hpp"

#include <spdlog/cfg/helpers.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace wren::log {
namespace {

constexpr const char* root_target = "wrenfold_core";

std::shared_ptr<spdlog::sinks::dist_sink_mt>& shared_sink() {
  static auto sink = std::make_shared<spdlog::sinks::dist_sink_mt>();
  return sink;
}

std::mutex& creation_mutex() {
  static std::mutex m;
  return m;
}

}  // namespace

void install() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto stderr_sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    stderr_sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%Y-%m-%dT%H:%M:%S.%fZ %l %n: %v", spdlog::pattern_time_type::utc));
    shared_sink()->add_sink(stderr_sink);
    const char* configured = std::getenv("WREN_LOG");
    // The default has to come first: the settings loaded next override it, and setting it
    // afterwards would wipe them out.
    spdlog::set_level(spdlog::level::warn);
    if (configured && *configured) spdlog::cfg::helpers::load_levels(configured);
  });
}

std::shared_ptr<spdlog::logger> logger(std::string_view module) {
  install();
  // The module "graph" gives "wrenfold_core::graph".
  std::string name = module.empty() ? std::string(root_target)
                                    : std::string(root_target) + "::" + std::string(module);
  // Lookup and registration are two steps. Without the lock two threads could both miss the name,
  // and spdlog throws when a name is registered twice.
  std::lock_guard<std::mutex> hold(creation_mutex());
  if (auto existing = spdlog::get(name)) return existing;
  auto created = std::make_shared<spdlog::logger>(name, shared_sink());
  spdlog::initialize_logger(created);  // applies the configured level of this target
  return created;
}

struct Capture::Sink : spdlog::sinks::base_sink<std::mutex> {
  std::vector<std::string> captured;
  mutable std::mutex read_mutex;

  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::string line = std::string(spdlog::level::to_string_view(msg.level).data(),
                                   spdlog::level::to_string_view(msg.level).size()) +
                       " " + std::string(msg.logger_name.data(), msg.logger_name.size()) + ": " +
                       std::string(msg.payload.data(), msg.payload.size());
    // The base sink's own mutex covers writers only; this one keeps lines() from copying the
    // vector while it grows.
    std::lock_guard<std::mutex> hold(read_mutex);
    captured.push_back(std::move(line));
  }
  void flush_() override {}
};

Capture::Capture() : sink_(std::make_shared<Sink>()) {
  install();
  // Read after install(), which sets the level itself on its first run and would otherwise leave a
  // stale value to restore.
  saved_level_ = spdlog::get_level();
  // Capture everything down to info, the lowest level the core's fixed texts use.
  spdlog::set_level(spdlog::level::info);
  shared_sink()->add_sink(sink_);
}

Capture::~Capture() {
  shared_sink()->remove_sink(sink_);
  spdlog::set_level(saved_level_);
}

std::vector<std::string> Capture::lines() const {
  std::lock_guard<std::mutex> hold(sink_->read_mutex);
  return sink_->captured;
}

bool Capture::contains(std::string_view line) const {
  // Searches a copy, so logging is not held up. A match needs the whole line, level and target
  // included.
  auto all = lines();
  return std::find(all.begin(), all.end(), line) != all.end();
}

}  // namespace wren::log

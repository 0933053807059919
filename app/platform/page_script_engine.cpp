#include "platform/page_script_engine.hpp"

#include <array>
#include <utility>

namespace wren::app {

namespace {

// Runs before code is compiled; the engine's defaults are a few hundred.
constexpr std::array<std::pair<const char*, const char*>, 2> kPageScriptSettings{{
    {"JSC_thresholdForJITAfterWarmUp", "20000"},
    {"JSC_thresholdForJITSoon", "20000"},
}};

}  // namespace

void tunePageScriptEngine() {
  for (const auto& [name, value] : kPageScriptSettings) g_setenv(name, value, FALSE);
}

GAppLaunchContext* launchContextWithoutPageTuning() {
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const auto& [name, value] : kPageScriptSettings) g_app_launch_context_unsetenv(context, name);
  return context;
}

}  // namespace wren::app

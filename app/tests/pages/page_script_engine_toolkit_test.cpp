#include <gtest/gtest.h>

#include <string>

#include "platform/page_script_engine.hpp"

namespace wren::app {
namespace {

// The web processes inherit the tuning; a value the user set stays; a program the app opens
// inherits none of it.
TEST(PageScriptEngine, TunesTheInheritedEnvironmentKeepsTheUsersValueAndSparesOpenedPrograms) {
  g_unsetenv("JSC_thresholdForJITAfterWarmUp");
  g_setenv("JSC_thresholdForJITSoon", "7", TRUE);
  tunePageScriptEngine();
  EXPECT_STREQ(g_getenv("JSC_thresholdForJITAfterWarmUp"), "20000");
  EXPECT_STREQ(g_getenv("JSC_thresholdForJITSoon"), "7");

  GAppLaunchContext* context = launchContextWithoutPageTuning();
  char** environment = g_app_launch_context_get_environment(context);
  for (const char* name : {"JSC_thresholdForJITAfterWarmUp", "JSC_thresholdForJITSoon"}) {
    EXPECT_EQ(g_environ_getenv(environment, name), nullptr) << name;
  }
  EXPECT_NE(g_environ_getenv(environment, "PATH"), nullptr) << "the rest of the environment is passed on";
  g_strfreev(environment);
  g_object_unref(context);
  g_unsetenv("JSC_thresholdForJITAfterWarmUp");
  g_unsetenv("JSC_thresholdForJITSoon");
}

}  // namespace
}  // namespace wren::app

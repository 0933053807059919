/*
 * Tunes the page script engine first, then lets a display-free smoke test end the process before
 * an application object exists.
 */
#include "features.hpp"
#include "platform/page_script_engine.hpp"
#include "shell/gtk/wrenfold_application.hpp"
#include "document/gtk/smoke_test_host.hpp"

int main(int argc, char** argv) {
  wren::app::tunePageScriptEngine();
  if (const auto status = wren::app::smokeTestWithoutDisplay()) return *status;
  auto application = wren::app::WrenfoldApplication::create(wren::app::appFeatures());
  return application->run(argc, argv);
}

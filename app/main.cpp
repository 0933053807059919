#include "shell/gtk/application.hpp"
#include "shell/gtk/smoke_test_host.hpp"

int main(int argc, char** argv) {
  if (const auto status = wren::app::smokeTestWithoutDisplay()) return *status;
  auto application = wren::app::WrenfoldApplication::create();
  return application->run(argc, argv);
}

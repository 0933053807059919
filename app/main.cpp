#include "shell/gtk/application.hpp"

int main(int argc, char** argv) {
  auto application = wren::app::WrenfoldApplication::create();
  return application->run(argc, argv);
}

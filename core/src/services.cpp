#include "services.hpp"

namespace wren::services {

Services built_in(const std::string& app_data_dir) {
  (void)app_data_dir;
  return Services{};
}

}  // namespace wren::services

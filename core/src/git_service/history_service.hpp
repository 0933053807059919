// The history service as the facade sees it, backed by GitService.
#pragma once

#include <memory>
#include <string>

#include "services.hpp"

namespace wren::git_service {

std::shared_ptr<services::HistoryService> make_history_service(const std::string& app_data_dir);

}  // namespace wren::git_service

// Services for tests that put one fake in place of the history.
#pragma once

#include <memory>
#include <utility>

#include "services.hpp"

namespace wren::testing {

inline services::Services with_history(std::shared_ptr<services::HistoryService> history) {
  services::Services services;
  services.history = std::move(history);
  return services;
}

}  // namespace wren::testing

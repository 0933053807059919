// One message of a window's assistant conversation. Its id is made when the message is made
// (also when a saved one is loaded) and is never stored.
#pragma once

#include <string>
#include <vector>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct UIChatMessage {
  std::string id;  // upper-case hexadecimal UUID with hyphens
  wrenfold_core::Role role = wrenfold_core::Role::user;
  std::string content;
};

std::string newMessageId();
UIChatMessage makeChatMessage(wrenfold_core::Role role, std::string content);
std::vector<wrenfold_core::ChatMessage> toCoreMessages(const std::vector<UIChatMessage>& messages);
std::vector<UIChatMessage> fromCoreMessages(const std::vector<wrenfold_core::ChatMessage>& messages);

}  // namespace wren::app

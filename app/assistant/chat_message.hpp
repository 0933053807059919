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
// What a failed reply shows after its text: the failure is the user's to read, never part of
// what the provider is sent back.
inline constexpr const char* kErrorLead = "\n\n**Error:** ";

// As saved: every message whole.
std::vector<wrenfold_core::ChatMessage> toCoreMessages(const std::vector<UIChatMessage>& messages);
// As a request carries them: replies without their failures, and replies that were nothing else
// left out.
std::vector<wrenfold_core::ChatMessage> toRequestMessages(const std::vector<UIChatMessage>& messages);
std::vector<UIChatMessage> fromCoreMessages(const std::vector<wrenfold_core::ChatMessage>& messages);

}  // namespace wren::app

// The name a saved conversation gets: its first prompt (or "New Chat" without one), cut to 30
// user-perceived characters with "..." when longer.
#pragma once

#include <string>
#include <vector>

#include "assistant/chat_message.hpp"

namespace wren::app {

std::string chatSessionName(const std::vector<UIChatMessage>& messages);

}  // namespace wren::app

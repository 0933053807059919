// What a provider's error body says, for people: OpenAI-compatible servers answer JSON such as
// {"error":{"message":"..."}}, whose message is the sentence worth showing.
#pragma once

#include <string>
#include <string_view>

namespace wren::ai {

// The body's "error.message", "message" or "error" text when the body is a JSON object that
// has one; else the body as it came.
std::string provider_message(std::string_view body);

}  // namespace wren::ai

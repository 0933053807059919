#include "ai/provider_message.hpp"

#include "error.hpp"
#include "json/value.hpp"

namespace wren::ai {
namespace {

const json::Value::String* text_at(const json::Value& object, std::string_view key) {
  const json::Value* value = object.find(key);
  return value ? value->get_if<json::Value::String>() : nullptr;
}

}  // namespace

std::string provider_message(std::string_view body) {
  json::Value value;
  try {
    value = json::Value::parse(body);
  } catch (const WrenError&) {
    return std::string(body);
  }
  if (const json::Value* error = value.find("error")) {
    if (const auto* message = text_at(*error, "message"); message && !message->empty()) return std::string(*message);
  }
  for (std::string_view key : {"message", "error"}) {
    if (const auto* message = text_at(value, key); message && !message->empty()) return std::string(*message);
  }
  return std::string(body);
}

}  // namespace wren::ai

// Reading the bodies pages post to their handlers (JavaScriptCore values), strictly: a field of
// the wrong kind reads as missing.
#pragma once

#include <jsc/jsc.h>

#include <optional>
#include <string>

namespace wren::app {

bool isObject(JSCValue* value);
std::optional<std::string> stringValue(JSCValue* value);
// The text field `name` of an object body; nothing when the body is no object or the field no text.
std::optional<std::string> stringField(JSCValue* body, const char* name);
// The number field `name` of an object body; nothing when the body is no object or the field no number.
std::optional<double> numberField(JSCValue* body, const char* name);
// The object field `name` of an object body (a new reference, released by the caller), or null.
JSCValue* objectField(JSCValue* body, const char* name);
// The array field `name` of an object body (a new reference, released by the caller), or null.
JSCValue* arrayField(JSCValue* body, const char* name);

// Standard Base64 with padding, no character skipped; nothing when the text is not exactly that.
std::optional<std::string> decodeBase64Strict(std::string_view text);

}  // namespace wren::app

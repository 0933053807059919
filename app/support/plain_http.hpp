// Whether a URL sends what it carries unencrypted to another machine: plain http to any host
// but this machine's (localhost, 127.0.0.0/8, ::1), judged by the host of the parsed URL, so
// "http://localhost@example.com" counts as example.com. A text that does not parse as a URL
// answers false: nothing can be sent to it.
#pragma once

#include <string>
#include <string_view>

namespace wren::app {

bool isPlainHttpToAnotherMachine(std::string_view url);

// The parsed URL's host in lower case, "" for a text that is no URL or names no host.
std::string urlHost(std::string_view url);

}  // namespace wren::app

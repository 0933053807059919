// The front end's loggers: GLib structured logging under the app id, one category per area.
#pragma once

#include <string>
#include <string_view>

namespace wren::app {

inline constexpr const char* kAppId = "com.wrenfold.app";

class Logger {
 public:
  explicit constexpr Logger(const char* category) : category_(category) {}
  void error(std::string_view message) const;
  void warning(std::string_view message) const;
  void info(std::string_view message) const;
  void debug(std::string_view message) const;
  const char* category() const { return category_; }

 private:
  const char* category_;
};

namespace Log {
inline constexpr Logger editor{"editor"};
inline constexpr Logger git{"git"};
inline constexpr Logger ai{"ai"};
inline constexpr Logger webview{"webview"};
inline constexpr Logger graph{"graph"};
inline constexpr Logger chat{"chat"};
inline constexpr Logger diff{"diff"};
inline constexpr Logger merge{"merge"};
}  // namespace Log

}  // namespace wren::app

// Small per-user settings (panel widths, the diff font size, device identity, per-workspace
// switches), kept in a GLib key file and written atomically after every change.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace wren::app {

class UserDefaults {
 public:
  // Reads `path` when it exists; a file that does not parse starts empty and is replaced on the
  // next change.
  explicit UserDefaults(std::filesystem::path path);
  // $XDG_CONFIG_HOME/wrenfold/defaults.ini (the folder is made on the first write).
  static std::filesystem::path standardPath();

  std::optional<std::string> string(const std::string& key) const;
  std::optional<double> number(const std::string& key) const;
  std::optional<bool> boolean(const std::string& key) const;

  // Each change is written at once; a failed write throws std::system_error and keeps nothing.
  void setString(const std::string& key, const std::string& value);
  void setNumber(const std::string& key, double value);
  void setBoolean(const std::string& key, bool value);
  void remove(const std::string& key);

 private:
  void store(const std::string& key, std::optional<std::string> value);

  std::filesystem::path path_;
  std::map<std::string, std::string> values_;
};

}  // namespace wren::app

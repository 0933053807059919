// A keychain in memory for benchmarks of the front end's sync models.
#pragma once

#include <map>
#include <string>

#include "support/keychain.hpp"

namespace wren::bench {

class MemoryKeychain final : public wren::app::Keychain {
 public:
  std::map<std::string, std::string> items;

 protected:
  std::optional<std::string> readItem(const std::string& account) override {
    const auto found = items.find(account);
    return found == items.end() ? std::nullopt : std::optional(found->second);
  }
  void writeItem(const std::string& value, const std::string& account, bool) override { items[account] = value; }
  void removeItem(const std::string& account) override { items.erase(account); }
};

}  // namespace wren::bench

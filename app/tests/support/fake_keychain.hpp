// An in-memory keychain whose keyring can be made to refuse writes, fail reads, or hand back
// something other than what it took.
#pragma once

#include <map>
#include <string>

#include "support/keychain.hpp"

namespace wren::app::testing {

class FakeKeychain final : public Keychain {
 public:
  enum class Mode { working, refusesWrites, failsReads, garblesWrites };
  Mode mode = Mode::working;
  // (value, this device only) per account.
  std::map<std::string, std::pair<std::string, bool>> items;

 protected:
  std::optional<std::string> readItem(const std::string& account) override {
    if (mode == Mode::failsReads) throw KeyringUnavailable("the keyring is locked");
    const auto found = items.find(account);
    if (found == items.end()) return std::nullopt;
    return found->second.first;
  }
  void writeItem(const std::string& value, const std::string& account, bool thisDeviceOnly) override {
    if (mode == Mode::refusesWrites) throw KeyringUnavailable("the keyring refused the write");
    const std::string kept = mode == Mode::garblesWrites ? value.substr(0, value.size() / 2) : value;
    const auto found = items.find(account);
    items[account] = {kept, found == items.end() ? thisDeviceOnly : found->second.second};
  }
  void removeItem(const std::string& account) override {
    if (mode == Mode::refusesWrites) throw KeyringUnavailable("the keyring refused the removal");
    items.erase(account);
  }
};

}  // namespace wren::app::testing

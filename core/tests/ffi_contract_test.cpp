// The contract a front end checks before its first call: the version, and one checksum per item
// equal to the generator's over the item's canonical declaration.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "crypto/key.hpp"
#include "wrenfold_core.h"

namespace wren::ffi {
namespace {

struct Item {
  const char* function;
  uint16_t (*checksum)();
  uint16_t expected;
  const char* canonical;
};

const Item ITEMS[] = {
#include "wrenfold_core_items.inc"
};

TEST(ContractTest, VersionBeforeAnyObjectExists) { EXPECT_EQ(ffi_wrenfold_core_contract_version(), 30u); }

TEST(ContractTest, EveryChecksumIsTheGeneratorsOverItsDeclaration) {
  std::set<uint16_t> distinct;
  for (const auto& item : ITEMS) {
    EXPECT_EQ(item.checksum(), item.expected) << item.function;
    EXPECT_EQ(crypto::key::crc16_xmodem(item.canonical), item.expected) << item.function;
    distinct.insert(item.expected);
  }
  // Sixteen bits may collide now and then, but not wholesale.
  EXPECT_GT(distinct.size(), std::size(ITEMS) * 9 / 10);
}

TEST(ContractTest, TheHeaderDeclaresOneChecksumPerItem) {
  std::ifstream header(WREN_COMMITTED_HEADER);
  std::stringstream text;
  text << header.rdbuf();
  const std::string body = text.str();
  std::set<std::string> declared;
  const std::regex checksum(R"(uint16_t (wrenfold_core_checksum_\w+)\(void\);)");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), checksum); it != std::sregex_iterator(); ++it) {
    declared.insert((*it)[1]);
  }
  std::set<std::string> items;
  for (const auto& item : ITEMS) items.insert(item.function);
  EXPECT_EQ(declared, items);
  EXPECT_TRUE(items.count("wrenfold_core_checksum_constructor_wrencore_new"));
  EXPECT_TRUE(items.count("wrenfold_core_checksum_method_aistreamcallback_on_document_edited"));
}

}  // namespace
}  // namespace wren::ffi

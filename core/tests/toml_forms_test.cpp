/*
 * Pins the TOML text of three stored records, theme tokens, the refs index of a device and the
 * encryption marker, and the rules for reading them back. Golden tests compare the written bytes
 * with a literal and then read that literal again. Refusal tests feed in altered texts and compare
 * the message, often just its start or end, because the middle holds a position and a quoted
 * source line. The helpers at the top split, rejoin and edit such texts and turn exceptions into
 * strings that can be compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "error.hpp"
#include "git_service/encryption_marker.hpp"
#include "git_service/refs_sidecar.hpp"
#include "theme.hpp"
#include "toml_form.hpp"

namespace {

using wren::WrenError;
using wren::crypto::marker::EncryptionMarker;
using wren::history_pack::RefsSidecar;
using wren::theme::ThemeTokens;

const std::string light_text =
    "name = \"Light\"\n"
    "is_dark = false\n"
    "bg_primary = \"#ffffff\"\n"
    "bg_secondary = \"#f5f5f7\"\n"
    "bg_tertiary = \"#e8e8ed\"\n"
    "text_primary = \"#1d1d1f\"\n"
    "text_secondary = \"#424245\"\n"
    "text_muted = \"#86868b\"\n"
    "accent = \"#007aff\"\n"
    "accent_hover = \"#005ecb\"\n"
    "border = \"#d2d2d7\"\n"
    "divider = \"#e5e5ea\"\n"
    "error = \"#ff3b30\"\n"
    "warning = \"#ff9500\"\n"
    "success = \"#34c759\"\n"
    "editor_bg = \"#ffffff\"\n"
    "editor_line_highlight = \"#f0f0f5\"\n"
    "editor_cursor = \"#007aff\"\n"
    "editor_selection = \"#007aff33\"\n"
    "monaco_theme = \"vs\"\n";

// Text after the last newline is dropped, so the input has to end in one. For such input, join
// restores the same bytes.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  return lines;
}

std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// The theme reader throws a ReadError with the bare TOML diagnostic, so it needs its own helper.
// The other two records put a sentence in front of it and throw a WrenError, which generic_error
// handles.
std::string theme_error(const std::string& text) {
  try {
    wren::theme::tokens_from_toml(text);
  } catch (const wren::toml_form::ReadError& e) {
    return e.what();
  }
  return "<no error>";
}

std::string generic_error(const std::function<void()>& run) {
  try {
    run();
  } catch (const WrenError& e) {
    EXPECT_TRUE(e.is<wren::GenericError>());
    return e.as<wren::GenericError>().message;
  }
  // A missing exception does not fail here; the caller's comparison fails on this text instead.
  return "<no error>";
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
bool ends_with(const std::string& s, const std::string& suffix) {
  // The size test must come first, since the subtraction would wrap around for a suffix longer
  // than the text.
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST(ThemeTokensToml, BuiltInTextRoundTripsByteForByte) {
  ThemeTokens light = wren::theme::tokens_from_toml(light_text);
  EXPECT_EQ(light.name, "Light");
  EXPECT_FALSE(light.is_dark);
  EXPECT_EQ(light.editor_selection, "#007aff33");
  EXPECT_EQ(wren::theme::tokens_to_toml(light), light_text);

  // Reading depends neither on key order nor on knowing each key: the reversed lines plus an extra
  // array give equal tokens.
  auto reversed = lines_of(light_text);
  std::reverse(reversed.begin(), reversed.end());
  reversed.push_back("extra = [1, 2]");
  EXPECT_EQ(wren::theme::tokens_from_toml(join(reversed)), light);

  ThemeTokens odd = light;
  // A quote, a backslash and the byte 0x01 can't stand raw in a basic TOML string, so the writer
  // has to escape them in a way the reader undoes. The empty accent shows that colours are not
  // checked at this level.
  odd.name = "My \"odd\" \\ theme\t\x01";
  odd.accent = "";
  EXPECT_EQ(wren::theme::tokens_from_toml(wren::theme::tokens_to_toml(odd)), odd);
}

TEST(ThemeTokensToml, RefusedTextsNameTheirFault) {
  auto without = [](std::vector<std::string> keys) {
    std::vector<std::string> kept;
    for (const auto& line : lines_of(light_text)) {
      // The " = " is part of the prefix so that a key such as accent would not also match
      // accent_hover.
      bool drop = std::any_of(keys.begin(), keys.end(),
                              [&](const std::string& k) { return starts_with(line, k + " = "); });
      if (!drop) kept.push_back(line);
    }
    return join(kept);
  };
  // The value is raw TOML, quotes included, which lets a test insert a wrong type or an unclosed
  // string. The line keeps its place, so positions in messages still hold.
  auto replaced = [](const std::string& key, const std::string& value) {
    std::vector<std::string> lines = lines_of(light_text);
    for (auto& line : lines) {
      if (starts_with(line, key + " = ")) line = key + " = " + value;
    }
    return join(lines);
  };

  EXPECT_TRUE(ends_with(theme_error(without({"monaco_theme"})), "\nmissing field `monaco_theme`"));
  // With two fields missing, the one that comes first in field order is named, whatever the order
  // of the list given here.
  EXPECT_TRUE(ends_with(theme_error(without({"is_dark", "name"})), "\nmissing field `name`"));
  // Below a table header the keys belong to that table, so the top level has no name.
  EXPECT_TRUE(ends_with(theme_error("[theme]\n" + light_text), "\nmissing field `name`"));
  EXPECT_TRUE(ends_with(theme_error(""), "missing field `name`"));

  // Columns count from 1: "is_dark = " takes ten characters, so the value starts in column 11 and
  // the caret stands below its opening quote.
  EXPECT_EQ(theme_error(replaced("is_dark", "\"false\"")),
            "TOML parse error at line 2, column 11\n  |\n2 | is_dark = \"false\"\n  |           ^\n"
            "invalid type: string \"false\", expected a boolean");
  EXPECT_TRUE(ends_with(theme_error(replaced("is_dark", "1")), "invalid type: integer `1`, expected a boolean"));
  EXPECT_TRUE(ends_with(theme_error(replaced("accent", "7")), "invalid type: integer `7`, expected a string"));

  std::string unclosed = theme_error(replaced("border", "\"#d2d2d7"));
  EXPECT_TRUE(starts_with(unclosed, "TOML parse error at line 11, column ")) << unclosed;
  EXPECT_NE(unclosed.find("\n11 | border = \"#d2d2d7\n"), std::string::npos) << unclosed;
  // A repeated key is refused at its second appearance and does not overwrite the first value.
  std::string twice = theme_error(light_text + "name = \"Again\"\n");
  EXPECT_TRUE(starts_with(twice, "TOML parse error at line 21, column ")) << twice;
}

RefsSidecar sample_sidecar() {
  RefsSidecar s;
  s.format = 1;
  s.device_id = "0123456789abcdef0123456789abcdef";
  s.label = "Work laptop";
  s.instance_nonce = "00ff00ff00ff00ff";
  s.exported_at = 1700000000;
  // The keys go in unsorted and mix two kinds: a percent sign or a dot forces quotes in TOML,
  // while letters, digits, underscore and hyphen may stand bare.
  s.refs["Notes%2FDaily%20log"] = std::string(40, 'b');
  s.refs["_root"] = std::string(40, 'a');
  s.refs["a.b"] = std::string(40, 'c');
  s.refs["Alpha-1"] = std::string(40, 'd');
  return s;
}

TEST(RefsSidecarToml, GoldenBytesWithSortedBareAndQuotedKeys) {
  // Refs are sorted by the bytes of the key itself, so capitals come first, then the underscore,
  // then small letters. If the quotes took part in the order, the two quoted keys would lead.
  const std::string expected =
      "format = 1\n"
      "device_id = \"0123456789abcdef0123456789abcdef\"\n"
      "label = \"Work laptop\"\n"
      "instance_nonce = \"00ff00ff00ff00ff\"\n"
      "exported_at = 1700000000\n"
      "\n"
      "[refs]\n"
      "Alpha-1 = \"dddddddddddddddddddddddddddddddddddddddd\"\n"
      "\"Notes%2FDaily%20log\" = \"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\"\n"
      "_root = \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"\n"
      "\"a.b\" = \"cccccccccccccccccccccccccccccccccccccccc\"\n";
  RefsSidecar s = sample_sidecar();
  EXPECT_EQ(s.to_bytes(), expected);
  EXPECT_EQ(RefsSidecar::from_bytes(expected), s);

  // The [refs] header is written even when there are no refs, because the reader refuses a text
  // without that table. The negative time shows that exported_at is signed.
  RefsSidecar empty = s;
  empty.refs.clear();
  empty.exported_at = -5;
  std::string bytes = empty.to_bytes();
  EXPECT_TRUE(ends_with(bytes, "exported_at = -5\n\n[refs]\n"));
  EXPECT_EQ(RefsSidecar::from_bytes(bytes), empty);
}

TEST(RefsSidecarToml, ReadingRulesAndTheirMessages) {
  const std::string head =
      "device_id = \"d\"\nlabel = \"Old Mac\"\ninstance_nonce = \"n\"\nexported_at = 0\n";
  auto with_format = [&](const std::string& format) {
    return "format = " + format + "\n" + head + "extra = { deep = 1 }\n[refs]\n_root = \"x\"\n";
  };
  EXPECT_EQ(RefsSidecar::from_bytes(with_format("0")).format, 0u);
  EXPECT_EQ(RefsSidecar::from_bytes(with_format("1")).refs.at("_root"), "x");
  // The refusal names the device by the label found in the file, so the label has to be read
  // before the format is turned down.
  EXPECT_EQ(generic_error([&] { RefsSidecar::from_bytes(with_format("2")); }),
            "\"Old Mac\" wrote its history with a newer version of Wrenfold. Update this device to read it.");
  // Both numbers lie just outside the range of u32, 0 to 4294967295. They fail while the value is
  // being read, so the large one gives a parse error and not the message about a newer version.
  for (const char* bad : {"-1", "4294967296"}) {
    std::string message = generic_error([&] { RefsSidecar::from_bytes(with_format(bad)); });
    EXPECT_TRUE(starts_with(message, "Could not read this device's history index: TOML parse error at line 1, column 10\n"))
        << message;
    EXPECT_TRUE(ends_with(message, std::string("invalid value: integer `") + bad + "`, expected u32")) << message;
  }

  // Inline and dotted notations of refs read the same.
  RefsSidecar inline_form = RefsSidecar::from_bytes(
      "format = 1\n" + head + "refs = { _root = \"r\", \"Notes%2Fa\" = \"s\" }\n");
  RefsSidecar dotted = RefsSidecar::from_bytes("format = 1\n" + head + "refs._root = \"r\"\nrefs.\"Notes%2Fa\" = \"s\"\n");
  EXPECT_EQ(inline_form, dotted);
  EXPECT_EQ(inline_form.refs.size(), 2u);

  auto diag = [](const std::string& text) {
    return generic_error([&] { RefsSidecar::from_bytes(text); });
  };
  EXPECT_TRUE(ends_with(diag("format = 1\n" + head), "missing field `refs`"));
  EXPECT_TRUE(ends_with(diag(head + "[refs]\n"), "missing field `format`"));
  // Format, label, exported_at and refs are all missing here, and the first of them in field order
  // is reported.
  EXPECT_TRUE(ends_with(diag("device_id = \"d\"\ninstance_nonce = \"n\"\n"), "missing field `format`"));
  EXPECT_TRUE(ends_with(diag(""), "missing field `format`"));
  EXPECT_TRUE(ends_with(diag("format = 1\n" + head + "[refs]\n_root = 5\n"), "invalid type: integer `5`, expected a string"));
  EXPECT_TRUE(ends_with(diag("format = 1\ndevice_id = \"d\"\nlabel = \"l\"\ninstance_nonce = \"n\"\nexported_at = \"0\"\n[refs]\n"),
                        "invalid type: string \"0\", expected i64"));
  // The byte 0xFF can't occur in UTF-8. That is reported ahead of the fields this text also lacks.
  EXPECT_EQ(diag("format = 1\nlabel = \"\xff\"\n"), "This device's history index is not readable text");
}

TEST(EncryptionMarkerToml, GoldenBytesAndDefaults) {
  EncryptionMarker m;
  m.version = 1;
  // The value comes from the constant while the expected text spells it out, so a change to the
  // constant fails this test.
  m.algorithm = std::string(wren::crypto::marker::algorithm_name);
  m.key_id = "0011223344556677";
  m.paths_encrypted = false;
  m.encrypted_from_commit = std::string(40, 'e');
  m.history_sealed = true;
  const std::string expected =
      "version = 1\n"
      "algorithm = \"chacha20-poly1305-hkdf-sha256-synthetic-iv\"\n"
      "key_id = \"0011223344556677\"\n"
      "paths_encrypted = false\n"
      "encrypted_from_commit = \"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee\"\n"
      "decrypted_from_commit = \"\"\n"
      "history_sealed = true\n";
  EXPECT_EQ(wren::crypto::marker::marker_to_toml(m), expected);
  EXPECT_EQ(wren::crypto::marker::marker_from_bytes(expected), m);

  // The last two fields may be absent and then read as empty and false. The algorithm is taken as
  // it stands and not compared with the known name.
  EncryptionMarker short_form = wren::crypto::marker::marker_from_bytes(
      "version = 1\nalgorithm = \"anything\"\nkey_id = \"k\"\npaths_encrypted = false\n"
      "encrypted_from_commit = \"c\"\nunknown = 3\n");
  EXPECT_EQ(short_form.decrypted_from_commit, "");
  EXPECT_FALSE(short_form.history_sealed);
  EXPECT_EQ(short_form.algorithm, "anything");
}

TEST(EncryptionMarkerToml, RefusedMarkers) {
  const std::string rest =
      "algorithm = \"a\"\nkey_id = \"k\"\npaths_encrypted = false\nencrypted_from_commit = \"\"\n";
  auto read = [](const std::string& text) {
    return generic_error([&] { wren::crypto::marker::marker_from_bytes(text); });
  };
  // Version 1 is accepted, and 0 is refused in the same way as 2. A version of -1 fails earlier,
  // as a malformed value, and so gets the other message.
  EXPECT_EQ(read("version = 2\n" + rest), "Unsupported encryption marker version: 2 (expected 1)");
  EXPECT_EQ(read("version = 0\n" + rest), "Unsupported encryption marker version: 0 (expected 1)");
  EXPECT_TRUE(starts_with(read("version = -1\n" + rest), "Malformed encryption marker: TOML parse error at line 1"));
  EXPECT_TRUE(ends_with(read(""), "missing field `version`"));
  EXPECT_TRUE(starts_with(read(""), "Malformed encryption marker: "));
  EXPECT_TRUE(ends_with(read("version = 1\nalgorithm = \"a\"\nkey_id = \"k\"\nencrypted_from_commit = \"\"\n"),
                        "missing field `paths_encrypted`"));
  EXPECT_TRUE(ends_with(read("version = 1\nalgorithm = \"a\"\nkey_id = \"k\"\npaths_encrypted = \"no\"\nencrypted_from_commit = \"\"\n"),
                        "invalid type: string \"no\", expected a boolean"));
  // The byte 0xC3 opens a two-byte UTF-8 sequence, but a quote follows in place of the second
  // byte.
  EXPECT_EQ(read("version = 1\nalgorithm = \"\xc3\"\n"), "Encryption marker is not valid UTF-8");
}

}  // namespace

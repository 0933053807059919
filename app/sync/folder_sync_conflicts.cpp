/*
 * Names the conflict copies kept beside a note, and finds the copies that sync programs left
 * there. keepBeside puts the computer name through cleanComputerName before it becomes part of a
 * file name, then lets an exclusive create pick the first free number. providerConflictCopiesOf
 * writes nothing: it reads the note's folder and matches names against the providers' patterns.
 */
#include "sync/folder_sync_conflicts.hpp"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "support/atomic_file.hpp"

namespace wren::app {

std::string cleanComputerName(const std::string& name) {
  std::string cleaned;
  for (const char c : name) {
    // Compared as unsigned: where char is signed, the bytes of a UTF-8 letter are negative and
    // would count as control characters.
    const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    if (c == '/' || c == '\\' || control) continue;
    if (cleaned.empty() && (c == '.' || c == ' ')) continue;
    cleaned += c;
  }
  if (cleaned.size() > 64) {
    cleaned.resize(64);
    // Never end inside a UTF-8 sequence.
    while (!cleaned.empty() && (static_cast<unsigned char>(cleaned.back()) & 0xC0) == 0x80) cleaned.pop_back();
    // The lead byte left without its continuation bytes goes too: 63 ASCII letters and an é are
    // cut to 64 bytes ending in 0xC3, and 63 remain.
    if (!cleaned.empty() && static_cast<unsigned char>(cleaned.back()) >= 0xC0) cleaned.pop_back();
  }
  while (!cleaned.empty() && cleaned.back() == ' ') cleaned.pop_back();
  return cleaned.empty() ? "another device" : cleaned;
}

std::string keepBeside(const std::string& path, const std::string& computerName, const std::string& contents) {
  const std::filesystem::path file(path);
  const std::string stem = file.stem().string();
  const std::string extension = file.extension().string();  // with its dot, or empty
  const std::string base = stem + " (from " + cleanComputerName(computerName) + ")";
  // Tries "note (from Ann).md", then "note (from Ann) 2.md". The create is itself the test for a
  // free name, so nothing can take the name between a check and the write.
  for (int n = 1; n <= 99; ++n) {
    const std::string name = base + (n == 1 ? "" : " " + std::to_string(n)) + extension;
    if (createFileAtomically(file.parent_path() / name, contents)) return name;
  }
  throw std::runtime_error("every name for a copy of " + file.filename().string() + " is taken");
}

std::vector<std::string> providerConflictCopiesOf(const std::string& path) {
  const std::filesystem::path file(path);
  const std::string stem = file.stem().string(), extension = file.extension().string();
  const auto isCopy = [&](const std::string& name) {
    // A match must be longer than stem and extension together, which leaves out the note itself
    // and keeps `middle` from being empty, as back() below requires.
    if (name.size() <= stem.size() + extension.size() || name.compare(0, stem.size(), stem) != 0) return false;
    if (name.compare(name.size() - extension.size(), extension.size(), extension) != 0) return false;
    const std::string middle = name.substr(stem.size(), name.size() - stem.size() - extension.size());
    if (middle.rfind(".sync-conflict-", 0) == 0) return true;
    return middle.rfind(" (", 0) == 0 && middle.back() == ')' && middle.find("conflicted copy") != std::string::npos;
  };
  std::vector<std::string> copies;
  std::error_code error;
  // With an error code, a folder that can't be read ends the loop instead of throwing.
  for (std::filesystem::directory_iterator at(file.parent_path(), error), end; !error && at != end; at.increment(error)) {
    const std::string name = at->path().filename().string();
    if (isCopy(name)) copies.push_back(name);
  }
  std::sort(copies.begin(), copies.end());
  return copies;
}

}  // namespace wren::app

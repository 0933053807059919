/*
 * Opens or creates the dated Markdown note of a workspace. The date and both settings are checked
 * before anything touches the disk, because they become parts of paths. Then the folder is made,
 * an existing note is returned untouched, and otherwise the template, or a heading when it cannot
 * be used, is expanded and written exclusively. The existence check only saves work; the exclusive
 * write decides who created the note.
 */
#include "daily_notes.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "error.hpp"
#include "file_io.hpp"
#include "path_util.hpp"
#include "unicode.hpp"
#include "workspace.hpp"

namespace wren::daily_notes {
namespace {

// Replaces matches from left to right in one pass, without searching the inserted text again.
// `from` must not be empty, or `start` would never advance; for the same reason a `start` of 0
// afterwards means nothing matched.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
    out.append(text, start, at - start);
    out += to;
    start = at + from.size();
  }
  if (start == 0) return;
  out.append(text, start);
  text = std::move(out);
}

// The value in double quotes with quotes, backslashes and control characters escaped.
std::string quoted(std::string_view value) {
  std::string out = "\"";
  for (size_t i = 0; i < value.size();) {
    size_t begin = i;
    // decode moves `i` past the character, so begin to `i` spans its bytes for the default case.
    char32_t c = unicode::decode(value, i);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(c));
        } else {
          out += path_util::lossy_utf8(value.substr(begin, i - begin));
        }
    }
  }
  out += '"';
  return out;
}

// The reason a path is refused, or none. The empty check comes first, which makes front() valid
// below.
std::optional<std::string_view> workspace_relative_path_fault(std::string_view value) {
  if (unicode::trim(value).empty()) return "must not be empty";
  if (value.find('\\') != std::string_view::npos) return "use / as the path separator";
  if (value.front() == '/') return "must be relative to the workspace root";
  size_t start = 0;
  while (start <= value.size()) {
    size_t slash = value.find('/', start);
    if (slash == std::string_view::npos) slash = value.size();
    // Whole components are compared, so "a/../b" is refused while "a..b" passes. The loop runs to
    // the end of the string so that a last component without a slash is checked too.
    if (value.substr(start, slash - start) == "..") return "must not escape the workspace root";
    start = slash + 1;
  }
  return std::nullopt;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_iso_date(std::string_view date) {
  // The length test returns before the fixed positions below are read.
  if (date.find("..") != std::string_view::npos || date.find('/') != std::string_view::npos ||
      date.find('\\') != std::string_view::npos || date.size() != 10) {
    return false;
  }
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!is_digit(date[i])) return false;
  }
  if (date[4] != '-' || date[7] != '-') return false;
  int month = (date[5] - '0') * 10 + (date[6] - '0');
  int day = (date[8] - '0') * 10 + (date[9] - '0');
  // Ranges only, with no month lengths: 2024-02-31 passes.
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Text that is not valid UTF-8 leads to the heading as well, by falling out of the try block.
// Errors other than WrenError pass through.
std::string template_or_fallback(const std::string& template_path, std::string_view date_iso) {
  try {
    std::string text = file_io::read_file(template_path);
    if (path_util::is_valid_utf8(text)) return text;
  } catch (const WrenError&) {
    // A missing or unreadable template is not an error: the note starts with a heading.
  }
  return session::daily_note_fallback_content(date_iso);
}

}  // namespace

void validate_workspace_relative_path(std::string_view value, std::string_view subject) {
  if (auto reason = workspace_relative_path_fault(value)) {
    throw WrenError::generic(fmt::format("Invalid {} {}: {}.", subject, quoted(value), *reason));
  }
}

std::string expand_daily_note_template(std::string_view template_text, std::string_view date_iso,
                                       std::string_view date_long, std::string_view time) {
  std::string text(template_text);
  // The closing braces are part of the search text, so this pass leaves "{{date_long}}" for the
  // next one.
  replace_all(text, "{{date}}", date_iso);
  replace_all(text, "{{date_long}}", date_long);
  replace_all(text, "{{time}}", time);
  replace_all(text, "{{title}}", date_iso);
  return text;
}

DailyNoteResult open_or_create_daily_note(const std::optional<std::string>& workspace_root,
                                          std::string_view folder, std::string_view template_path,
                                          std::string_view date_iso, std::string_view date_long,
                                          std::string_view time) {
  if (!workspace_root) throw WrenError::generic("No workspace path set.");
  if (!is_iso_date(date_iso)) throw WrenError::generic(fmt::format("Invalid date: {}", date_iso));
  validate_workspace_relative_path(folder, "daily note folder");
  validate_workspace_relative_path(template_path, "daily note template path");

  const std::string note_folder = workspace::join_path(*workspace_root, folder);
  std::error_code error;
  // A folder that already exists is not an error, so this runs on each call.
  std::filesystem::create_directories(note_folder, error);
  if (error) throw WrenError::io(error);

  std::string note_path = workspace::join_path(note_folder, std::string(date_iso) + ".md");
  struct stat info {};
  if (::stat(note_path.c_str(), &info) == 0) return {path_util::lossy_utf8(note_path), false};

  // The fallback heading goes through the expansion too; it contains no placeholder and comes out
  // unchanged.
  std::string text = expand_daily_note_template(
      template_or_fallback(workspace::join_path(*workspace_root, template_path), date_iso), date_iso, date_long, time);
  // Exclusive: a note another writer made since the check above is never overwritten.
  bool created = file_io::write_exclusive(note_path, text);
  return {path_util::lossy_utf8(note_path), created};
}

}  // namespace wren::daily_notes

namespace wren::session {

std::string daily_note_fallback_content(std::string_view date_iso) {
  return "# " + std::string(date_iso);
}

}  // namespace wren::session

/*
 * Cleans a link target down to a relative path, tries it as a file in the open file's folder and
 * then under the workspace root, and last looks for its bare name among the workspace's files. The
 * cleaning order matters: the helpers that step through characters need valid UTF-8, and the path
 * checks need text with invisible characters already gone. A note found nowhere becomes a proposal
 * to create it, while an unusable target gives the default action, none.
 */
#include "pages/wiki_link_target.hpp"

#include <glib.h>

#include <algorithm>
#include <filesystem>

#include "pages/asset_scheme.hpp"

namespace wren::app {

namespace fs = std::filesystem;

namespace {

bool isInlineSpace(gunichar c) { return c == '\t' || g_unichar_type(c) == G_UNICODE_SPACE_SEPARATOR; }

// Expects valid UTF-8, since it steps by whole characters. Line breaks are not inline space, so
// they stay for the control check to see.
std::string trimSpaces(std::string_view text) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  while (begin < end && isInlineSpace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (!last || !isInlineSpace(g_utf8_get_char(last))) break;
    end = last;
  }
  return std::string(begin, static_cast<size_t>(end - begin));
}

std::string withoutControlAndFormat(std::string_view text) {
  std::string out;
  for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
    GUnicodeType type = g_unichar_type(g_utf8_get_char(p));
    if (type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT) continue;
    out.append(p, static_cast<size_t>(g_utf8_next_char(p) - p));
  }
  return out;
}

std::string lower(std::string_view text) {
  gchar* down = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string out(down);
  g_free(down);
  return out;
}

std::string lastComponent(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool hasHiddenComponent(std::string_view path) {
  // Empty components are skipped: "a//.b" is still reported because of ".b".
  for (size_t start = 0; start <= path.size();) {
    size_t end = std::min(path.find('/', start), path.size());
    if (end > start && path[start] == '.') return true;
    start = end + 1;
  }
  return false;
}

enum class Found { absent, inside, outside };

// Whether the path joined to the folder as text names something, and where it really lies.
Found lookInside(const std::string& folder, const std::string& joined) {
  std::error_code error;
  // Tests the link itself and not what it points to, so a dangling symbolic link counts as
  // present, fails the real-path check and ends as outside.
  if (!fs::exists(fs::symlink_status(joined, error))) return Found::absent;
  return realPathInside(folder, joined) ? Found::inside : Found::outside;
}

// Joined as text because fs::path's own join drops the folder when the second part is absolute,
// and "//etc/x" still starts with a slash after one has been removed.
std::string joinedPath(const std::string& folder, const std::string& relative) {
  return (folder.ends_with('/') ? folder : folder + "/") + relative;
}

}  // namespace

WikiLinkAction resolveWikiLinkTarget(std::string_view target, const std::optional<std::string>& openFilePath,
                                     const std::optional<std::string>& workspaceRoot,
                                     std::vector<std::string> workspaceFiles) {
  using Kind = WikiLinkAction::Kind;
  // A decoded NUL is a control character like any other, not a broken escape.
  const auto decoded = percentDecode(target);
  if (!decoded && lower(target).find("%00") != std::string::npos) return {Kind::refuse, std::string(kControlRefused)};
  std::string text = decoded.value_or(std::string(target));
  if (text.find('\0') != std::string::npos) return {Kind::refuse, std::string(kControlRefused)};
  if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) return {};
  // Trimmed before the control check, so a tab at either end is forgiven while one inside the name
  // is refused.
  text = trimSpaces(text);
  if (hasControlCharacter(text)) return {Kind::refuse, std::string(kControlRefused)};
  text = text.substr(0, text.find('#'));
  // Has to come before the ".." test: a zero-width character between two dots would otherwise hide
  // them.
  text = trimSpaces(withoutControlAndFormat(text));
  if (text.empty()) return {};
  if (text.find("..") != std::string::npos) return {Kind::refuse, std::string(kTraversalRefused)};

  std::replace(text.begin(), text.end(), '\\', '/');
  if (text.starts_with("./")) text.erase(0, 2);
  if (text.starts_with("/")) text.erase(0, 1);
  text = trimSpaces(text);
  if (text.empty()) return {};
  if (hasHiddenComponent(text)) return {Kind::refuse, std::string(kTraversalRefused)};

  // Order is precedence: a file beside the open one wins over one of the same name under the root.
  std::vector<std::string> folders;
  if (openFilePath) folders.push_back(fs::path(*openFilePath).parent_path().string());
  if (workspaceRoot) folders.push_back(*workspaceRoot);

  const std::string lowered = lower(text);
  // "Plan" becomes "Plan.md" and "Plan.MD" stays as it is, but "scan.pdf" and also "v1.2" count as
  // other file types and get no suffix.
  const bool otherFileType = !lowered.ends_with(".md") && lastComponent(text).find('.') != std::string::npos;
  const std::string name = otherFileType || lowered.ends_with(".md") ? text : text + ".md";
  for (const auto& folder : folders) {
    const std::string joined = joinedPath(folder, name);
    switch (lookInside(folder, joined)) {
      case Found::absent: break;
      case Found::inside: return {otherFileType ? Kind::openExternally : Kind::openHere, joined};
      case Found::outside: return {Kind::refuse, std::string(kTraversalRefused)};
    }
  }
  if (otherFileType) return {};
  // Sorted so that, of several notes with the same name, the first path is chosen whatever order
  // the tree listed them in.
  std::sort(workspaceFiles.begin(), workspaceFiles.end());
  // Only the last component is compared, ignoring case: "sub/Plan" also finds "/w/other/plan.md".
  const std::string wanted = lower(lastComponent(name));
  for (const auto& file : workspaceFiles) {
    if (lower(lastComponent(file)) == wanted) return {Kind::openHere, file};
  }
  std::string note = lastComponent(name);
  // The name ends in ".md" here, so a dot is found: "sub/Plan" proposes "Plan".
  return {Kind::createNote, note.substr(0, note.rfind('.'))};
}

bool realPathInside(const std::string& folder, const std::string& path) {
  std::error_code error;
  const fs::path realFolder = fs::canonical(folder, error);
  if (error) return false;
  const fs::path real = fs::canonical(path, error);
  if (error) return false;
  // The added slash keeps "/w/notes-old/a.md" from passing as inside "/w/notes".
  return real.string().starts_with(realFolder.string() + "/");
}

bool hasControlCharacter(std::string_view text) {
  // Searched for separately because GLib's validating decoder reports an embedded NUL as
  // incomplete input, which the loop below would skip.
  if (text.find('\0') != std::string_view::npos) return true;
  const char* end = text.data() + text.size();
  for (const char* p = text.data(); p < end;) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      ++p;  // not UTF-8: only its control characters matter here
      continue;
    }
    if (g_unichar_type(c) == G_UNICODE_CONTROL) return true;
    p = g_utf8_next_char(p);
  }
  return false;
}

namespace {

void collectFiles(const wrenfold_core::WorkspaceNode& node, std::vector<std::string>& paths) {
  if (!node.isDirectory) {
    paths.push_back(node.absolutePath);
    return;
  }
  for (const auto& child : node.children) collectFiles(child, paths);
}

}  // namespace

std::vector<std::string> workspaceFilePaths(const std::optional<wrenfold_core::WorkspaceNode>& tree) {
  std::vector<std::string> paths;
  if (tree) collectFiles(*tree, paths);
  return paths;
}

}  // namespace wren::app

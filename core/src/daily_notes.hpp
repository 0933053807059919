// Today's note: a Markdown file named after the date in the daily-note folder of a workspace,
// made from a template the first time. The caller passes the date texts; no clock is read here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wren::daily_notes {

struct DailyNoteResult {
  std::string path;  // workspace root, daily-note folder and file name joined
  bool was_created = false;

  bool operator==(const DailyNoteResult&) const = default;
};

// Throws a Generic WrenError "Invalid <subject> \"<value>\": <reason>." unless `value` is a
// relative path that stays inside the workspace root.
void validate_workspace_relative_path(std::string_view value, std::string_view subject);

// Replaces "{{date}}", "{{date_long}}", "{{time}}" and "{{title}}", in that order, each pass
// over the result of the one before.
std::string expand_daily_note_template(std::string_view template_text, std::string_view date_iso,
                                       std::string_view date_long, std::string_view time);

// Finds or creates the note for `date_iso` (YYYY-MM-DD). `folder` and `template_path` are the
// daily-note settings, relative to `workspace_root`. A note that appears while the template
// is being read is left alone and reported as existing.
DailyNoteResult open_or_create_daily_note(const std::optional<std::string>& workspace_root,
                                          std::string_view folder, std::string_view template_path,
                                          std::string_view date_iso, std::string_view date_long,
                                          std::string_view time);

}  // namespace wren::daily_notes

namespace wren::session {

// The text of a new daily note when its template cannot be read: "# " and the date, no line feed.
std::string daily_note_fallback_content(std::string_view date_iso);

}  // namespace wren::session

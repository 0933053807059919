// The user's preferences record and its file form, "preferences.json".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wren::preferences {

inline constexpr std::string_view preferences_file_name = "preferences.json";

// The built-in feedback service (a build setting) and the daily-note defaults.
std::string default_feedback_endpoint();
std::string default_daily_notes_folder();
std::string default_daily_notes_template_path();

// The application theme: follow the system, light, dark, or a theme resolved by name.
struct AppTheme {
  enum class Kind { System, Light, Dark, Named };
  Kind kind = Kind::System;
  std::string name;  // only for Named

  static AppTheme system() { return {Kind::System, {}}; }
  static AppTheme light() { return {Kind::Light, {}}; }
  static AppTheme dark() { return {Kind::Dark, {}}; }
  static AppTheme named(std::string name) { return {Kind::Named, std::move(name)}; }

  friend bool operator==(const AppTheme&, const AppTheme&) = default;
};

enum class SyntaxTheme { Default, Solarized, Monokai };

enum class OutsideChangeMerge { Automatic, Review };

struct AiConfig {
  std::string provider = "quenlo";
  std::string endpoint = "http://127.0.0.1:8181/v1/chat/completions";
  std::string model = "Llama-3.2-3B-Instruct-Q8_0";
  // Held in memory only; the file always carries null in its place.
  std::optional<std::string> api_key;

  friend bool operator==(const AiConfig&, const AiConfig&) = default;
};

struct DailyNoteSettings {
  std::string folder = default_daily_notes_folder();
  std::string template_path = default_daily_notes_template_path();

  friend bool operator==(const DailyNoteSettings&, const DailyNoteSettings&) = default;
};

// Default-constructed, the record holds every default.
struct UserPreferences {
  AppTheme selected_theme;
  double editor_font_size = 14.0;
  SyntaxTheme selected_syntax_theme = SyntaxTheme::Default;
  AiConfig ai_config;
  std::optional<std::string> workspace_path;
  bool telemetry_prompt_enabled = false;
  std::string telemetry_endpoint;
  std::string feedback_endpoint = default_feedback_endpoint();
  DailyNoteSettings daily_notes;
  std::optional<std::string> bibliography_path;
  std::optional<std::string> citation_style;
  OutsideChangeMerge outside_change_merge = OutsideChangeMerge::Automatic;
  std::optional<std::string> default_publishing_profile_id;

  friend bool operator==(const UserPreferences&, const UserPreferences&) = default;
};

// The compact file form. A non-finite font size has no JSON number and is refused with
// WrenError (JsonError) rather than written.
std::string preferences_to_json(const UserPreferences& prefs);
// Throws WrenError (JsonError) with the reader's message.
UserPreferences preferences_from_json(std::string_view text);

}  // namespace wren::preferences

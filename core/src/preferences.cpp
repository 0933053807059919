/*
 * Maps the preferences record to and from JSON. The tables below tie each struct member to its key
 * in the file, and a hand-written codec handles AppTheme, whose value may be a string, an object
 * or an array. preferences_to_json and preferences_from_json are the way in for the store, and the
 * default functions feed the member initialisers of the structs.
 */
#include "preferences.hpp"

#include <cmath>

#include "error.hpp"
#include "json/record.hpp"

#ifndef WREN_FEEDBACK_ENDPOINT
#error "WREN_FEEDBACK_ENDPOINT is a build setting (core/CMakeLists.txt)"
#endif

namespace wren::preferences {

// Used as the initial value of feedback_endpoint, so a changed build setting reaches new records
// but not an endpoint already stored in a file.
std::string default_feedback_endpoint() { return WREN_FEEDBACK_ENDPOINT; }
std::string default_daily_notes_folder() { return "Daily"; }
std::string default_daily_notes_template_path() { return "daily-template.md"; }

}  // namespace wren::preferences

// No enumerator is named here, so the names pair up with the enumerators by position; keep both
// lists in the same order.
WREN_JSON_ENUM(wren::preferences::SyntaxTheme, "SyntaxTheme", "Default", "Solarized", "Monokai");
WREN_JSON_ENUM(wren::preferences::OutsideChangeMerge, "OutsideChangeMerge", "Automatic", "Review");

WREN_JSON_RECORD(wren::preferences::AiConfig, "AiConfig", field("provider", &T::provider),
                 field("endpoint", &T::endpoint), field("model", &T::model),
                 field("api_key", &T::api_key, flag::write_blank));

WREN_JSON_RECORD(wren::preferences::DailyNoteSettings, "DailyNoteSettings",
                 field("folder", &T::folder, flag::defaulted),
                 field("template_path", &T::template_path, flag::defaulted));

// The first four fields lack the defaulted flag that the others carry. A field added here needs
// that choice made with care, since files already on disk do not contain it.
WREN_JSON_RECORD(wren::preferences::UserPreferences, "UserPreferences",
                 field("selected_theme", &T::selected_theme),
                 field("editor_font_size", &T::editor_font_size),
                 field("selected_syntax_theme", &T::selected_syntax_theme),
                 field("ai_config", &T::ai_config),
                 field("workspace_path", &T::workspace_path, flag::defaulted),
                 field("telemetry_prompt_enabled", &T::telemetry_prompt_enabled, flag::defaulted),
                 field("telemetry_endpoint", &T::telemetry_endpoint, flag::defaulted),
                 field("feedback_endpoint", &T::feedback_endpoint, flag::defaulted),
                 field("daily_notes", &T::daily_notes, flag::defaulted),
                 field("bibliography_path", &T::bibliography_path, flag::defaulted),
                 field("citation_style", &T::citation_style, flag::defaulted),
                 field("outside_change_merge", &T::outside_change_merge, flag::defaulted),
                 field("default_publishing_profile_id", &T::default_publishing_profile_id,
                       flag::defaulted));

// "System", "Light" and "Dark" name those themes; any other string, or {"Named": name}, or
// [name], names a theme by name.
template <> struct wren::json::Codec<wren::preferences::AppTheme> {
  using AppTheme = wren::preferences::AppTheme;

  // The first character of the value picks the form, before anything is consumed.
  static void read(Reader& r, AppTheme& out) {
    std::string scratch;
    switch (r.peek_value()) {
      case '"': {
        std::string_view s = r.read_string(scratch);
        // A bare "Dark" is the built-in theme, while {"Named": "Dark"} is a theme that happens to
        // have that name. This is why write uses the object form for Named.
        if (s == "System") out = AppTheme::system();
        else if (s == "Light") out = AppTheme::light();
        else if (s == "Dark") out = AppTheme::dark();
        else out = AppTheme::named(std::string(s));
        return;
      }
      case '{': {
        r.begin_object();
        std::optional<std::string> name;
        std::string_view key;
        for (bool first = true; r.next_member(first, key, scratch); first = false) {
          if (key != "Named") {
            r.skip_value();
            continue;
          }
          // The optional doubles as the mark that the field was seen, so a repeat is refused
          // instead of the last one winning.
          if (name) r.fail("duplicate field `Named`");
          Codec<std::string>::read(r, name.emplace());
        }
        if (!name) r.fail("missing field `Named`");
        out = AppTheme::named(std::move(*name));
        return;
      }
      case '[': {
        r.begin_array();
        // The argument tells the reader whether this is the first element. Exactly one is
        // accepted: [] fails here and ["a", "b"] fails at the second call.
        if (!r.next_element(true)) r.fail("invalid length 0, expected tuple variant AppTheme::Named with 1 element");
        std::string name;
        Codec<std::string>::read(r, name);
        if (r.next_element(false)) r.fail("invalid length, expected fewer elements in array");
        out = AppTheme::named(std::move(name));
        return;
      }
      default:
        r.invalid_type("enum AppTheme");
    }
  }

  static void write(Writer& w, const AppTheme& v) {
    switch (v.kind) {
      case AppTheme::Kind::System: w.string("System"); break;
      case AppTheme::Kind::Light: w.string("Light"); break;
      case AppTheme::Kind::Dark: w.string("Dark"); break;
      case AppTheme::Kind::Named:
        w.begin_object();
        w.key("Named");
        w.string(v.name);
        w.end_object();
        break;
    }
  }
};

namespace wren::preferences {

std::string preferences_to_json(const UserPreferences& prefs) {
  // The font size is the record's one floating-point field, so this check covers the whole record.
  if (!std::isfinite(prefs.editor_font_size)) {
    throw WrenError::json("editor_font_size must be a finite number");
  }
  return json::encode(prefs);
}

UserPreferences preferences_from_json(std::string_view text) {
  return json::decode<UserPreferences>(text);
}

}  // namespace wren::preferences

/*
 * Turns the folder's location and the device list into text for the settings section. For each
 * device, deviceRows asks lastSeenText, which passes a signed span in seconds to relativePhrase;
 * relativeAmount picks the unit and ICU words it. The current time is a parameter, so the code
 * reads no clock.
 */
#include "sync/folder_sync_section_rows.hpp"

#include <unicode/reldatefmt.h>

#include <cstdlib>

namespace wren::app {
namespace {

// The value keeps the span's sign: negative is the past, positive the future.
struct RelativeAmount {
  double value;
  URelativeDateTimeUnit unit;
};

// The largest whole unit in the span, as a calendar would put it in words ("2 hours ago").
RelativeAmount relativeAmount(int64_t seconds) {
  struct Step {
    int64_t length;
    URelativeDateTimeUnit unit;
  };
  static constexpr Step kSteps[] = {
      {365 * 86400, UDAT_REL_UNIT_YEAR}, {30 * 86400, UDAT_REL_UNIT_MONTH}, {7 * 86400, UDAT_REL_UNIT_WEEK},
      {86400, UDAT_REL_UNIT_DAY},        {3600, UDAT_REL_UNIT_HOUR},        {60, UDAT_REL_UNIT_MINUTE},
  };
  // Steps run from longest to shortest, so the first that fits is the largest. Division drops the
  // remainder: -5400 seconds gives -1 hour, and ten days ago gives -1 week. Months count as 30
  // days and years as 365.
  for (const Step& step : kSteps) {
    if (std::llabs(seconds) >= step.length) return {double(seconds / step.length), step.unit};
  }
  return {double(seconds), UDAT_REL_UNIT_SECOND};
}

std::string relativePhrase(int64_t seconds, const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
  icu::RelativeDateTimeFormatter formatter(where, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
  const RelativeAmount amount = relativeAmount(seconds);
  icu::UnicodeString phrase;
  // formatNumeric keeps the number, as in "1 day ago", where format could say "yesterday". ICU
  // calls do nothing once `status` holds a failure, so the single check below covers the
  // constructor too.
  formatter.formatNumeric(amount.value, amount.unit, phrase, status);
  if (U_FAILURE(status)) return std::to_string(seconds) + " s";
  std::string text;
  return phrase.toUTF8String(text);
}

}  // namespace

LocationLine locationLine(const SyncLocation& location) {
  if (const auto& provider = location.displayName()) return {"This folder is in " + *provider, true};
  // The providers named are the ones this platform's users have folders for.
  return {"This folder isn't in a synced location, so your notes stay on this device. Move the workspace into "
          "Nextcloud, Dropbox, a Syncthing folder or another synced folder to sync it.",
          false};
}

std::string lastSeenText(int64_t lastSeen, int64_t now, const std::string& locale) {
  // Zero, the default of Device::lastSeen, stands for no time.
  if (lastSeen <= 0) return "No history published yet";
  // With lastSeen 1000 and now 8200 the span is -7200, which reads "Last version 2 hours ago" in
  // English. A device whose clock runs ahead gives a positive span, worded as the future.
  return "Last version " + relativePhrase(lastSeen - now, locale);
}

std::vector<DeviceRow> deviceRows(const std::vector<FolderSyncModel::Device>& devices, int64_t now,
                                  const std::string& locale) {
  std::vector<DeviceRow> rows;
  for (const FolderSyncModel::Device& device : devices) {
    // Rows keep the order of `devices`, and the id is passed on unchanged so that a row can be
    // matched to its device.
    rows.push_back({device.id, device.label, lastSeenText(device.lastSeen, now, locale), device.isThisDevice,
                    device.isThisDevice ? "" : "Remove " + device.label});
  }
  return rows;
}

}  // namespace wren::app

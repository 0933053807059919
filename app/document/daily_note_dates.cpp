/*
 * Formats one moment three ways with ICU. todaysDailyNoteDates() gathers the clock, the default
 * locale and the host's zone, and dailyNoteDates() turns them into text, so it can also be called
 * for a fixed moment. A formatter that could not be made gives an empty string for its own field
 * and leaves the others alone.
 */
#include "document/daily_note_dates.hpp"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace wren::app {

namespace {

std::string format(icu::DateFormat* formatter, const icu::TimeZone& zone, double when) {
  if (!formatter) return {};
  formatter->setTimeZone(zone);
  icu::UnicodeString text;
  formatter->format(when, text);
  std::string out;
  return text.toUTF8String(out);
}

std::unique_ptr<icu::DateFormat> pattern(const char* pattern, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  auto formatter = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern), locale, status);
  if (U_FAILURE(status)) return nullptr;
  return formatter;
}

}  // namespace

DailyNoteDates dailyNoteDates(double millisSinceEpoch, const std::string& locale, const std::string& timeZone) {
  // ICU answers an unknown id with a GMT zone and not with null, so the zone can be dereferenced
  // below.
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
  const icu::Locale userLocale(locale.c_str());
  // The ISO form is fixed: a POSIX locale on the Gregorian calendar whatever the user's calendar.
  auto iso = pattern("yyyy-MM-dd", icu::Locale("en_US_POSIX@calendar=gregorian"));
  std::unique_ptr<icu::DateFormat> longDate(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, userLocale));
  auto time = pattern("HH:mm", userLocale);
  // The zone decides the day as well as the hour: moment 0 is 1970-01-01 at 01:00 in
  // Europe/Berlin, but 1969-12-31 at 19:00 in America/New_York.
  return {format(iso.get(), *zone, millisSinceEpoch), format(longDate.get(), *zone, millisSinceEpoch),
          format(time.get(), *zone, millisSinceEpoch)};
}

}  // namespace wren::app

#include <chrono>

namespace wren::app {

DailyNoteDates todaysDailyNoteDates() {
  const std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
  icu::UnicodeString id;
  host->getID(id);
  std::string zone;
  id.toUTF8String(zone);
  // ICU takes a moment as a double of milliseconds since 1970, hence this duration type.
  const auto now = std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch());
  return dailyNoteDates(now.count(), icu::Locale::getDefault().getName(), zone);
}

}  // namespace wren::app

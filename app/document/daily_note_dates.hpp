// Today's date in the three forms a daily note is made from, read on the user's clock and in
// their time zone (the core reads neither).
#pragma once

#include <string>

namespace wren::app {

struct DailyNoteDates {
  std::string isoDate;   // "2026-12-16" in every locale: Western digits, Gregorian calendar
  std::string longDate;  // the locale's long date, no time
  std::string time;      // "HH:mm" in the locale's digits

  bool operator==(const DailyNoteDates&) const = default;
};

// `millisSinceEpoch`: the moment; `locale`: an ICU locale id ("de_DE"); `timeZone`: an IANA id
// ("Europe/Berlin"). An unknown time zone counts as UTC; nothing is returned when ICU cannot
// format at all.
DailyNoteDates dailyNoteDates(double millisSinceEpoch, const std::string& locale, const std::string& timeZone);

}  // namespace wren::app

namespace wren::app {

// Now, in the process's locale and the host's time zone.
DailyNoteDates todaysDailyNoteDates();

}  // namespace wren::app

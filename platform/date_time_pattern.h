// Date and time patterns in the notation of the system's regional settings
// (d, dd, ddd, dddd, M, MM, MMM, MMMM, yy, yyyy, h, hh, H, HH, m, mm, s, ss,
// z, zzz, AP, ap, A, a, 'quoted text'), compiled once and then applied to
// broken-down times without any further parsing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarro {

struct CivilTime {
  int year = 1970, month = 1, day = 1;  // month 1..12
  int hour = 0, minute = 0, second = 0;
  int weekday = 4;  // 0 = Sunday
};

// Broken-down local time, or UTC, of a moment.
CivilTime ToLocalTime(std::int64_t epochSeconds);
CivilTime ToUtcTime(std::int64_t epochSeconds);
// The moment of a broken-down UTC time (the weekday is not used).
std::int64_t FromUtcTime(const CivilTime& t);
// The moment of a broken-down local time; nullopt when the system cannot say.
std::optional<std::int64_t> FromLocalTime(const CivilTime& t);

// Whether a moment has a date a calendar text can show, in any zone: from
// the second day of year 1 to the second-to-last day of year 9999. A file's
// time can be set to any 64-bit moment, far outside those years.
bool IsCalendarTime(std::int64_t epochSeconds);
// The text of a moment outside those years: "@" and its seconds since
// 1970, "@4611686018427387904". Each moment has its own, so two such times
// still compare as texts.
std::string OutOfRangeTimeText(std::int64_t epochSeconds);
// The moment such a text stands for; nullopt for any other text.
std::optional<std::int64_t> ReadOutOfRangeTimeText(std::string_view text);

struct CalendarNames {
  std::array<std::string, 12> shortMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> longMonths{"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
  std::array<std::string, 7> shortDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> longDays{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  std::string am = "AM";
  std::string pm = "PM";
};

class DateTimePattern {
 public:
  DateTimePattern(std::string_view pattern, CalendarNames names);
  void Append(const CivilTime& t, std::string& out) const;
  std::string Format(const CivilTime& t) const {
    std::string out;
    Append(t, out);
    return out;
  }
  // Reads a text this pattern made back into its fields; nullopt when the
  // text does not fit the pattern. A two-digit year stands for 1930..2029.
  // Day names and fractions of seconds are read over and not checked.
  std::optional<CivilTime> Read(std::string_view text) const;

 private:
  enum class Field : std::uint8_t {
    Literal,
    Day,
    Day2,
    DayShortName,
    DayLongName,
    Month,
    Month2,
    MonthShortName,
    MonthLongName,
    Year2,
    Year4,
    Hour12,
    Hour12_2,
    Hour24,
    Hour24_2,
    Minute,
    Minute2,
    Second,
    Second2,
    Millis,
    Millis3,
    AmPmUpper,
    AmPmLower,
    AmPmAsIs
  };
  struct Token {
    Field field;
    std::string literal;
  };
  std::vector<Token> tokens_;
  CalendarNames names_;
};

// Drops the time-zone part ('t' and the separator before it) from a time
// pattern, since the general date-time form carries no zone name.
std::string WithoutTimeZone(std::string_view timePattern);

}  // namespace quarro

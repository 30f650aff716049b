/*
 * Turns a regional date or time pattern into a list of tokens once, then walks that list either to
 * write a broken-down time as text or to read such a text back. Append and Read follow the same
 * tokens in the same order, so a change to one field usually needs its counterpart in both. Beside
 * the pattern stand the conversions between moments and broken-down times: the arithmetic in
 * FromUtcTime also carries the local conversion outside Windows and the bounds of IsCalendarTime.
 * Moments beyond those bounds have a plain text of their own, which never passes through a
 * pattern.
 */
#include "platform/date_time_pattern.h"

#include <charconv>
#include <ctime>

namespace quarro {
namespace {

// A tm counts years from 1900 and months from 0. A leap second, 60, is folded to 59, since Read
// refuses seconds above 59.
CivilTime FromTm(const std::tm& tm) {
  CivilTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  t.weekday = tm.tm_wday;
  return t;
}

// Digits are gathered from the last to the first and written out in reverse. The zeros go after
// the sign: 7 with two digits gives 07, -5 gives -05. The loop runs at least once, so 0 still
// gives a digit.
void AppendNumber(int value, int minDigits, std::string& out) {
  char digits[16];
  int n = 0;
  unsigned v = value < 0 ? static_cast<unsigned>(-value) : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && n < 15);
  if (value < 0) out += '-';
  for (int i = n; i < minDigits; ++i) out += '0';
  while (n > 0) out += digits[--n];
}

size_t RunLength(std::string_view s, size_t i) {
  size_t j = i;
  while (j < s.size() && s[j] == s[i]) ++j;
  return j - i;
}

// Reads 1..maxDigits digits at `at`.
bool ReadNumber(std::string_view text, size_t& at, size_t maxDigits, int& value) {
  size_t n = 0;
  value = 0;
  // Stopping at maxDigits lets fields follow each other without a separator: 20240131 under
  // yyyyMMdd reads as 2024, 1 and 31. The callers ask for four digits at most, so the value cannot
  // overflow.
  while (at < text.size() && n < maxDigits && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + (text[at] - '0');
    ++at;
    ++n;
  }
  return n > 0;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only A to Z are folded; other bytes must match exactly. `at` must not lie beyond the end of the
// text, or the unsigned subtraction would wrap. An empty word never matches, so an empty name
// cannot be taken as found.
bool StartsWithFolded(std::string_view text, size_t at, std::string_view word) {
  if (word.empty() || text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != Lower(word[i])) return false;
  }
  return true;
}

// The index of the longest name found at `at`, and moves past it; -1 when none is.
template <size_t N>
int ReadName(std::string_view text, size_t& at, const std::array<std::string, N>& names) {
  // The longest match wins because one name may begin another: taking the shorter would leave the
  // rest of the longer one in the text, and the next token would fail on it.
  int best = -1;
  for (size_t i = 0; i < N; ++i) {
    if (StartsWithFolded(text, at, names[i]) &&
        (best < 0 || names[i].size() > names[static_cast<size_t>(best)].size())) {
      best = static_cast<int>(i);
    }
  }
  if (best >= 0) at += names[static_cast<size_t>(best)].size();
  return best;
}

}  // namespace

std::int64_t FromUtcTime(const CivilTime& t) {
  // Days from 1970-01-01 of a date in the proleptic Gregorian calendar.
  const std::int64_t y = t.year - (t.month <= 2 ? 1 : 0);
  // Years are counted from March, which puts the leap day last. Division rounds towards zero, so y
  // - 399 makes it round down for negative years: -1 falls in era -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // March becomes 0 and February 11.
  const std::int64_t mp = (t.month + 9) % 12;
  // The fraction gives the days before the month: for April, mp is 1 and (153 + 2) / 5 is 31, the
  // length of March.
  const std::int64_t doy = (153 * mp + 2) / 5 + t.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146,097 days, and 719,468 lie between 1 March of year 0 and
  // 1970-01-01. For that date itself era is 4 and doe 135,080, so 584,388 + 135,080 - 719,468
  // gives 0.
  const std::int64_t days = era * 146097 + doe - 719468;
  // Nothing is checked for range; surplus days simply run on, so 30 February 2023 comes out as 2
  // March.
  return days * 86400 + std::int64_t{t.hour} * 3600 + std::int64_t{t.minute} * 60 + t.second;
}

std::optional<std::int64_t> FromLocalTime(const CivilTime& t) {
#if defined(_WIN32)
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // A negative value makes mktime work out for itself whether daylight saving time applies.
  tm.tm_isdst = -1;
  const std::time_t moment = std::mktime(&tm);
  // mktime returns -1 on failure, but also for the last second before 1970 UTC. That second falls
  // in local year 1969 or 1970 depending on the zone, so only in other years is -1 surely a
  // failure.
  if (moment == static_cast<std::time_t>(-1) && !(t.year == 1969 || t.year == 1970)) return std::nullopt;
  return static_cast<std::int64_t>(moment);
#else
  // The zone's offset at a first guess, then at the moment that gives: it
  // settles in a step or two. (mktime would do the same, but reads the
  // zone's file again at every call.) In the hour a clock change repeats,
  // either of the two moments may come out.
  const std::int64_t asUtc = FromUtcTime(t);
  std::int64_t guess = asUtc;
  // Two hours east of UTC, 12:00 local is first tried as 12:00 UTC, which gives 10:00 UTC; the
  // second step gives the same and ends the loop. For a local time that a clock change skips, the
  // guesses can swing between two moments for ever, hence the limit of four steps.
  for (int step = 0; step < 4; ++step) {
    const std::time_t at = static_cast<std::time_t>(guess);
    std::tm tm{};
    if (localtime_r(&at, &tm) == nullptr) return std::nullopt;
    const std::int64_t next = asUtc - tm.tm_gmtoff;
    if (next == guess) break;
    guess = next;
  }
  return guess;
#endif
}

bool IsCalendarTime(std::int64_t epochSeconds) {
  // Both bounds are worked out once, at the first call. The time fields keep their zero defaults,
  // so each bound is a midnight.
  static const std::int64_t first = FromUtcTime(CivilTime{1, 1, 2});
  static const std::int64_t last = FromUtcTime(CivilTime{9999, 12, 30});
  return epochSeconds >= first && epochSeconds <= last;
}

std::string OutOfRangeTimeText(std::int64_t epochSeconds) { return "@" + std::to_string(epochSeconds); }

std::optional<std::int64_t> ReadOutOfRangeTimeText(std::string_view text) {
  if (text.size() < 2 || text[0] != '@') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), value);
  // The number must fill the rest of the text. A moment inside the calendar years is refused too,
  // since it has a date text: @0 yields nullopt.
  if (error != std::errc() || end != text.data() + text.size() || IsCalendarTime(value)) return std::nullopt;
  return value;
}

// When the system cannot convert the moment, for instance because its year does not fit an int,
// the result is the default CivilTime, midnight of 1 January 1970. Nothing marks it as a failure,
// so a caller that must tell the two apart has to test IsCalendarTime first.
CivilTime ToLocalTime(std::int64_t epochSeconds) {
  const std::time_t t = static_cast<std::time_t>(epochSeconds);
  std::tm tm{};
#if defined(_WIN32)
  if (localtime_s(&tm, &t) != 0) return CivilTime{};
#else
  if (localtime_r(&t, &tm) == nullptr) return CivilTime{};
#endif
  return FromTm(tm);
}

CivilTime ToUtcTime(std::int64_t epochSeconds) {
  const std::time_t t = static_cast<std::time_t>(epochSeconds);
  std::tm tm{};
#if defined(_WIN32)
  if (gmtime_s(&tm, &t) != 0) return CivilTime{};
#else
  if (gmtime_r(&t, &tm) == nullptr) return CivilTime{};
#endif
  return FromTm(tm);
}

// Each step consumes one run of a letter, or the part of it that forms a field, and adds a token;
// the remainder is looked at again as if it began anew. So ddddd becomes the long day name
// followed by the plain day number.
DateTimePattern::DateTimePattern(std::string_view p, CalendarNames names) : names_(std::move(names)) {
  auto literal = [this](std::string_view text) {
    // Neighbouring literals are merged into one token, which also puts a multi-byte character back
    // together after the default case has passed it on byte by byte.
    if (!tokens_.empty() && tokens_.back().field == Field::Literal) {
      tokens_.back().literal += text;
    } else {
      tokens_.push_back({Field::Literal, std::string(text)});
    }
  };
  auto field = [this](Field f) { tokens_.push_back({f, {}}); };

  // Known only at the end of the scan, because the AM/PM mark usually comes after the hour.
  bool twelveHour = false;
  size_t i = 0;
  while (i < p.size()) {
    const char c = p[i];
    const size_t run = RunLength(p, i);
    switch (c) {
      case '\'': {
        if (i + 1 < p.size() && p[i + 1] == '\'') {  // '' is one quote
          literal("'");
          i += 2;
          break;
        }
        // Quoted text runs to the next lone quote; '' inside it is one quote.
        std::string text;
        // A quote that is never closed takes in the rest of the pattern as literal text.
        size_t j = i + 1;
        while (j < p.size()) {
          if (p[j] != '\'') {
            text += p[j++];
          } else if (j + 1 < p.size() && p[j + 1] == '\'') {
            text += '\'';
            j += 2;
          } else {
            ++j;
            break;
          }
        }
        literal(text);
        i = j;
        break;
      }
      case 'd': {
        const size_t n = run > 4 ? 4 : run;
        field(n == 1 ? Field::Day : n == 2 ? Field::Day2 : n == 3 ? Field::DayShortName : Field::DayLongName);
        i += n;
        break;
      }
      case 'M': {
        const size_t n = run > 4 ? 4 : run;
        field(n == 1 ? Field::Month : n == 2 ? Field::Month2 : n == 3 ? Field::MonthShortName : Field::MonthLongName);
        i += n;
        break;
      }
      case 'y':
        // Only pairs and fours are years: yyy gives a two-digit year and then a literal y.
        if (run >= 4) {
          field(Field::Year4);
          i += 4;
        } else if (run >= 2) {
          field(Field::Year2);
          i += 2;
        } else {
          literal("y");
          i += 1;
        }
        break;
      case 'h':
      case 'H': {
        const size_t n = run >= 2 ? 2 : 1;
        if (c == 'h') {
          field(n == 1 ? Field::Hour12 : Field::Hour12_2);  // 24-hour unless the pattern shows AM/PM
        } else {
          field(n == 1 ? Field::Hour24 : Field::Hour24_2);
        }
        i += n;
        break;
      }
      case 'm':
        field(run >= 2 ? Field::Minute2 : Field::Minute);
        i += run >= 2 ? 2 : 1;
        break;
      case 's':
        field(run >= 2 ? Field::Second2 : Field::Second);
        i += run >= 2 ? 2 : 1;
        break;
      case 'z':
        field(run >= 3 ? Field::Millis3 : Field::Millis);
        i += run >= 3 ? 3 : 1;
        break;
      case 'A':
      case 'a': {
        // The P is optional, so A alone works like AP. Mixed case, as in Ap, selects the marks as
        // the names spell them.
        const bool pair = i + 1 < p.size() && (p[i + 1] == 'P' || p[i + 1] == 'p');
        const bool upper = c == 'A' && (!pair || p[i + 1] == 'P');
        const bool lower = c == 'a' && (!pair || p[i + 1] == 'p');
        field(upper ? Field::AmPmUpper : lower ? Field::AmPmLower : Field::AmPmAsIs);
        twelveHour = true;
        i += pair ? 2 : 1;
        break;
      }
      default:
        literal(std::string_view(&p[i], 1));
        i += 1;
        break;
    }
  }
  // Without an AM/PM mark, h has to show the 24-hour clock, or 3 and 15 o'clock would give the
  // same text and Read could not tell them apart.
  if (!twelveHour) {
    for (Token& t : tokens_) {
      if (t.field == Field::Hour12) t.field = Field::Hour24;
      if (t.field == Field::Hour12_2) t.field = Field::Hour24_2;
    }
  }
}

void DateTimePattern::Append(const CivilTime& t, std::string& out) const {
  // Midnight and noon both show as 12; 15 shows as 3.
  const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  for (const Token& token : tokens_) {
    switch (token.field) {
      case Field::Literal: out += token.literal; break;
      case Field::Day: AppendNumber(t.day, 1, out); break;
      case Field::Day2: AppendNumber(t.day, 2, out); break;
      case Field::DayShortName: out += names_.shortDays[static_cast<size_t>(t.weekday % 7)]; break;
      case Field::DayLongName: out += names_.longDays[static_cast<size_t>(t.weekday % 7)]; break;
      case Field::Month: AppendNumber(t.month, 1, out); break;
      case Field::Month2: AppendNumber(t.month, 2, out); break;
      // Month 1 maps to index 0 and 12 to 11; the remainder keeps the index inside the array.
      case Field::MonthShortName: out += names_.shortMonths[static_cast<size_t>((t.month + 11) % 12)]; break;
      case Field::MonthLongName: out += names_.longMonths[static_cast<size_t>((t.month + 11) % 12)]; break;
      // The second remainder brings negative years into 0..99: -1 gives 99, while 2024 stays 24.
      case Field::Year2: AppendNumber(((t.year % 100) + 100) % 100, 2, out); break;
      case Field::Year4: AppendNumber(t.year, 4, out); break;
      case Field::Hour12: AppendNumber(hour12, 1, out); break;
      case Field::Hour12_2: AppendNumber(hour12, 2, out); break;
      case Field::Hour24: AppendNumber(t.hour, 1, out); break;
      case Field::Hour24_2: AppendNumber(t.hour, 2, out); break;
      case Field::Minute: AppendNumber(t.minute, 1, out); break;
      case Field::Minute2: AppendNumber(t.minute, 2, out); break;
      case Field::Second: AppendNumber(t.second, 1, out); break;
      case Field::Second2: AppendNumber(t.second, 2, out); break;
      case Field::Millis: AppendNumber(0, 1, out); break;  // file times are whole seconds
      case Field::Millis3: AppendNumber(0, 3, out); break;
      case Field::AmPmUpper:
      case Field::AmPmAsIs: out += t.hour < 12 ? names_.am : names_.pm; break;
      case Field::AmPmLower: {
        std::string s = t.hour < 12 ? names_.am : names_.pm;
        for (char& ch : s) {
          if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        }
        out += s;
        break;
      }
    }
  }
}

// Walks the tokens with `at` as the place reached in the text and gives up at the first one that
// does not fit. The weekday in the result keeps its default, whatever day name was read.
std::optional<CivilTime> DateTimePattern::Read(std::string_view text) const {
  CivilTime t;
  size_t at = 0;
  // The 12-hour value and the mark are held back until the loop ends, since either may come first
  // in the pattern.
  int hour12 = -1;
  int pm = -1;
  const auto number = [&](size_t maxDigits, int& value) { return ReadNumber(text, at, maxDigits, value); };
  for (const Token& token : tokens_) {
    int scratch = 0;
    bool ok = true;
    switch (token.field) {
      case Field::Literal:
        // `at` never passes the end of the text, so substr cannot throw; a rest that is too short
        // merely compares unequal.
        ok = text.substr(at, token.literal.size()) == token.literal;
        at += ok ? token.literal.size() : 0;
        break;
      case Field::Day:
      case Field::Day2: ok = number(2, t.day); break;
      case Field::DayShortName: ok = ReadName(text, at, names_.shortDays) >= 0; break;
      case Field::DayLongName: ok = ReadName(text, at, names_.longDays) >= 0; break;
      case Field::Month:
      case Field::Month2: ok = number(2, t.month); break;
      case Field::MonthShortName:
      case Field::MonthLongName: {
        const int m = ReadName(text, at, token.field == Field::MonthShortName ? names_.shortMonths : names_.longMonths);
        ok = m >= 0;
        t.month = m + 1;
        break;
      }
      case Field::Year2:
        ok = number(2, scratch);
        // 29 gives 2029 and 30 gives 1930.
        t.year = scratch < 30 ? 2000 + scratch : 1900 + scratch;
        break;
      case Field::Year4: ok = number(4, t.year); break;
      case Field::Hour12:
      case Field::Hour12_2: ok = number(2, hour12); break;
      case Field::Hour24:
      case Field::Hour24_2: ok = number(2, t.hour); break;
      case Field::Minute:
      case Field::Minute2: ok = number(2, t.minute); break;
      case Field::Second:
      case Field::Second2: ok = number(2, t.second); break;
      case Field::Millis:
      case Field::Millis3: ok = number(3, scratch); break;
      case Field::AmPmUpper:
      case Field::AmPmLower:
      case Field::AmPmAsIs:
        if (StartsWithFolded(text, at, names_.am)) {
          pm = 0;
          at += names_.am.size();
        } else if (StartsWithFolded(text, at, names_.pm)) {
          pm = 1;
          at += names_.pm.size();
        } else {
          ok = false;
        }
        break;
    }
    if (!ok) return std::nullopt;
  }
  // Text left over after the last token means it was not made by this pattern.
  if (at != text.size()) return std::nullopt;
  if (hour12 >= 0) {
    if (hour12 < 1 || hour12 > 12) return std::nullopt;
    // 12 AM becomes 0, 12 PM becomes 12 and 3 PM becomes 15.
    t.hour = hour12 % 12 + (pm == 1 ? 12 : 0);
  }
  // ReadNumber yields no negative values, so the time fields need upper limits only. The day is
  // held against 31, not against the length of its month.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 59) {
    return std::nullopt;
  }
  return t;
}

std::string WithoutTimeZone(std::string_view timePattern) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < timePattern.size(); ++i) {
    const char c = timePattern[i];
    // A doubled quote flips the flag twice and so leaves it as it was.
    if (c == '\'') quoted = !quoted;
    // A t inside quotes is ordinary text and stays. Outside them the blanks already copied before
    // it go as well: "HH:mm:ss t" becomes "HH:mm:ss".
    if (c == 't' && !quoted) {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      while (i + 1 < timePattern.size() && timePattern[i + 1] == 't') ++i;
      continue;
    }
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace quarro

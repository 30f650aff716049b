/*
 * Reads the date, time and number conventions of the system locale and hands them to the base
 * class as UTF-8 text. This happens while the object is constructed, so a later change of the
 * system's settings is not picked up.
 */
#include "platform/qt_regional_settings.h"

#include <QLocale>
#include <QString>

namespace quarro {
namespace {

std::string Utf8(const QString& s) { return s.toStdString(); }

DateTimePattern SystemPattern() {
  const QLocale locale = QLocale::system();
  CalendarNames names;
  for (int m = 1; m <= 12; ++m) {
    // Qt counts months from 1, the arrays from 0: January, month 1, goes to slot 0.
    names.shortMonths[static_cast<size_t>(m - 1)] = Utf8(locale.monthName(m, QLocale::ShortFormat));
    names.longMonths[static_cast<size_t>(m - 1)] = Utf8(locale.monthName(m, QLocale::LongFormat));
  }
  for (int d = 0; d < 7; ++d) {  // our 0 is Sunday, Qt's 7
    const int qtDay = d == 0 ? 7 : d;
    names.shortDays[static_cast<size_t>(d)] = Utf8(locale.dayName(qtDay, QLocale::ShortFormat));
    names.longDays[static_cast<size_t>(d)] = Utf8(locale.dayName(qtDay, QLocale::LongFormat));
  }
  names.am = Utf8(locale.amText());
  names.pm = Utf8(locale.pmText());
  const std::string date = Utf8(locale.dateFormat(QLocale::ShortFormat));
  // The long form carries the seconds, but may name the time zone too, which is taken out here.
  const std::string time = WithoutTimeZone(Utf8(locale.timeFormat(QLocale::LongFormat)));
  return DateTimePattern(date + " " + time, std::move(names));
}

NumberSigns SystemNumbers() {
  const QLocale locale = QLocale::system();
  return NumberSigns{Utf8(locale.groupSeparator()), Utf8(locale.decimalPoint())};
}

}  // namespace

QtRegionalSettings::QtRegionalSettings() : PatternRegionalSettings(SystemPattern(), SystemNumbers(), Zone::Local) {}

}  // namespace quarro

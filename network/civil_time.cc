/*
 * Turns a date into a day count and back with integer arithmetic alone, then puts the time of day
 * on top. Both directions start the year on 1 March, so a leap day comes last in its year and
 * needs no special case.
 */
#include "network/civil_time.h"

namespace mirvando {
namespace {

// Days since 1970-01-01 of a date, and back: the era arithmetic that counts
// 400-year cycles of 146097 days from 0000-03-01.
long long daysOfDate(long long year, int month, int day) {
  // January and February belong to the year before: 1970-01-01 becomes day 306 of 1969, era 4, day
  // of era 135080, and 584388 + 135080 - 719468 = 0.
  year -= month <= 2 ? 1 : 0;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long year_of_era = year - era * 400;
  const long long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

struct Date {
  long long Year;
  int Month;
  int Day;
};

Date dateOfDays(long long days) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long day_of_era = days - era * 146097;
  // The corrections take out leap days before the division: day 1460, a 29 February, gives 1459 /
  // 365 = 3 and not 4.
  const long long year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const long long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long long mp = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

long long secondsOfMoment(const LocalMoment& moment) {
  return daysOfDate(moment.Year, moment.Month, moment.Day) * 86400LL + moment.Hour * 3600LL +
         moment.Minute * 60LL + moment.Second;
}

LocalMoment momentOfSeconds(long long seconds) {
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  // Division rounds toward zero, so moments before 1970 leave a negative rest: -1 becomes day -1
  // and second 86399, 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const Date date = dateOfDays(days);
  LocalMoment moment;
  moment.Year = static_cast<int>(date.Year);
  moment.Month = date.Month;
  moment.Day = date.Day;
  moment.Hour = static_cast<int>(rest / 3600);
  moment.Minute = static_cast<int>(rest % 3600 / 60);
  moment.Second = static_cast<int>(rest % 60);
  moment.UtcOffsetMinutes = 0;
  return moment;
}

}  // namespace mirvando

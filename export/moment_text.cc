/*
 * Builds both time texts from the same date, two-digit and offset helpers, so their shared parts
 * agree.
 */
#include "export/moment_text.h"

#include <cstdlib>

namespace mirvando {
namespace {

std::string twoDigits(int value) {
  // Keeps the last two digits, so 5 gives "05"; value must not be negative.
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

std::string dateText(const LocalMoment& moment) {
  std::string year = std::to_string(moment.Year);
  // The size test keeps the unsigned subtraction from wrapping for years beyond four digits; 987
  // becomes "0987".
  year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
  return year + "-" + twoDigits(moment.Month) + "-" + twoDigits(moment.Day);
}

std::string offsetText(int minutes) {
  // The sign is written apart from the absolute value, so -30 gives "-00:30" although its hours
  // are zero.
  return std::string(minutes < 0 ? "-" : "+") + twoDigits(std::abs(minutes) / 60) + ":" +
         twoDigits(std::abs(minutes) % 60);
}

}  // namespace

std::string isoMomentText(const LocalMoment& moment) {
  return dateText(moment) + "T" + twoDigits(moment.Hour) + ":" + twoDigits(moment.Minute) + ":" +
         twoDigits(moment.Second) + offsetText(moment.UtcOffsetMinutes);
}

std::string readableMomentText(const LocalMoment& moment) {
  return dateText(moment) + " " + twoDigits(moment.Hour) + ":" + twoDigits(moment.Minute) +
         " (UTC" + offsetText(moment.UtcOffsetMinutes) + ")";
}

}  // namespace mirvando

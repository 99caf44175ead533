/*
 * Composes the wording of errors as strings and line lists; opening files and printing are left to
 * the caller. An ErrorNumber and a section number go in, and errorText supplies the words for the
 * system log line and the untrapped message. The error log entry carries the bare number instead,
 * spaced by signedNumberText.
 */
#include "errors/error_log.h"

namespace mirvando {

std::string signedNumberText(int number) {
  std::string text = number < 0 ? "-" : " ";
  // long long: the magnitude of the smallest int does not fit a 32-bit long.
  text += std::to_string(number < 0 ? -static_cast<long long>(number) : number);
  text += ' ';
  return text;
}

std::string errorLogEntry(ErrorNumber number, int section_number) {
  // "Error " ends in a blank and a positive number starts with one, hence the two blanks in "Error
  // 70 at line # 500 ".
  std::string entry = "Error " + signedNumberText(static_cast<int>(number)) + "at line #" +
                      signedNumberText(section_number) + "\r\n";
  // The same value as section::kListWrite; 700 below is section::kPortOpen. Renumbering a section
  // there means changing it here too.
  if (section_number == 500) {
    entry += "(Possibly in use on other Node ?)\r\n";
  }
  if (section_number == 700) {
    entry += "(Could not open Modem)\r\n";
  }
  return entry;
}

std::vector<std::string> settingsMessage() {
  // 41 is the width of each text line below, trailing blanks included.
  const std::string rule(41, '-');
  return {rule, "Something is WRONG with  MIRVANDO.CFG.   ",
          "It is either missing from the Directory  ",
          "Or it is not configured correctly .......", rule};
}

std::vector<std::string> dropFileMessage(std::string_view drop_file_path) {
  const std::string rule(48, '-');
  return {rule, " MIRVANDO reports it Cannot find " + std::string(drop_file_path), rule};
}

std::string portDefinitionMessage(std::string_view port_name) {
  return "ERROR!!_____ " + std::string(port_name) + ".DEF" + "  not defined properly or missing..";
}

std::string systemLogLine(ErrorNumber number, int section_number, std::string_view detail,
                          std::string_view outcome) {
  std::string line = "error " + std::to_string(static_cast<int>(number)) + " (" +
                     std::string(errorText(number)) + ") in section " +
                     std::to_string(section_number);
  if (!detail.empty()) {
    line += ": ";
    line += detail;
  }
  if (!outcome.empty()) {
    line += " -- ";
    line += outcome;
  }
  return line;
}

std::string untrappedMessage(ErrorNumber number, int section_number) {
  std::string text(errorText(number));
  // Section 0 is start-up, for which the error's text stands alone.
  if (section_number != 0) {
    text += " in line " + std::to_string(section_number) + " of module MIRVANDO";
  }
  return text;
}

}  // namespace mirvando

#ifndef MIRVANDO_ERRORS_ERROR_LOG_H_
#define MIRVANDO_ERRORS_ERROR_LOG_H_

#include <string>
#include <string_view>
#include <vector>

#include "errors/door_error.h"

namespace mirvando {

/// The error log, in the current directory, only ever appended to.
inline constexpr const char* kErrorLogFileName = "Mirvando.Err";

/// A number as the log writes it: a sign character (a blank for zero and
/// positive numbers), the digits, one blank.
std::string signedNumberText(int number);

/// One log entry: "Error  70 at line # 500 " and, for sections 500 and 700,
/// its hint line; every line ends with CR LF.
std::string errorLogEntry(ErrorNumber number, int section_number);

/// The system log's line for an error: the error with its number, text and
/// section, what the system said about it, and what the door did then:
/// "error 53 (File not found) in section 200: read DOOR.SYS: No such file or
/// directory -- the drop file cannot be read; nothing recorded". The error
/// log and the local messages keep their own fixed wording; this line is
/// the one with the details.
std::string systemLogLine(ErrorNumber number, int section_number, std::string_view detail,
                          std::string_view outcome);

/// The lines of the local messages.
std::vector<std::string> settingsMessage();
std::vector<std::string> dropFileMessage(std::string_view drop_file_path);
std::string portDefinitionMessage(std::string_view port_name);
std::string untrappedMessage(ErrorNumber number, int section_number);
inline constexpr const char* kReturnToSystemPrompt = "Hit any key to return to system";

}  // namespace mirvando

#endif  // MIRVANDO_ERRORS_ERROR_LOG_H_

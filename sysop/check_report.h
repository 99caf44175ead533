#ifndef MIRVANDO_SYSOP_CHECK_REPORT_H_
#define MIRVANDO_SYSOP_CHECK_REPORT_H_

// The writing side of the sysop's check: the report's text, the problems it
// names, and how texts from the files are shown so that every byte can be
// seen (quoted(), text/visible_text.h).

#include <string>
#include <string_view>
#include <vector>

#include "sysop/check_command.h"
#include "callers/door32_file.h"
#include "platform/set_up_probe.h"
#include "text/path_text.h"
#include "text/visible_text.h"

namespace mirvando {

class ReportWriter {
 public:
  /// One line of the report.
  void line(std::string_view text);
  /// A blank line and a heading.
  void heading(std::string_view text);

  void failsRun(std::string what, std::string why, std::string fix);
  void surprise(std::string what, std::string why, std::string fix);

  bool anyFailure() const;

  /// The report: the lines, then each problem, then the verdict.
  CheckReport finish();

 private:
  CheckReport report_;
};

/// "can be read and written", "can be read, not written", ...
std::string pathAccessText(const PathState& state);

/// Where a value of the DOOR.SYS line `doorsys_line` the run uses comes
/// from: "DOOR.SYS line 15", or for a DOOR32.SYS "DOOR32.SYS line 8".
std::string dropLineName(DropFileKind kind, int doorsys_line);

/// What a path is, for the report: "missing", "a file, can be read and
/// written", "a folder", "a character device, ...".
std::string describePath(const PathState& state);


}  // namespace mirvando

#endif  // MIRVANDO_SYSOP_CHECK_REPORT_H_

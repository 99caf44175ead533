#ifndef MIRVANDO_SYSOP_CHECK_COMMAND_H_
#define MIRVANDO_SYSOP_CHECK_COMMAND_H_

// `mirvando --check`, run by the sysop in the door's folder: reads
// Mirvando.cfg as a run reads it and explains it line by line, then tells
// what a run would do with it: whether the drop file can be read and the
// list files, their folders, the list lock and the error log can be read and
// written, how many callers the list holds, the run's limits, its local
// screen and where its messages go, which device or stream each COM port is
// and whether it is there (with the caller's line a DOOR32.SYS names), the
// charset the caller gets, and the caller the drop file describes with how
// that caller would be screened. Whatever would fail a run, or surprise the
// sysop, is named with the reason and the fix. The check only looks: it creates, writes and changes no file. It reads
// files, opens the sysop's terminal as a run would and closes it again, opens
// the network area's files for reading and writing, and tries the list lock
// and the area's lock without waiting (a millisecond for the area's), letting
// each go at once.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvando {

class Environment;
class FileSystem;
class ListLocks;
class MessageBaseFiles;
class SetUpProbe;

/// How much a problem the check found weighs.
enum class ProblemKind {
  FailsRun,  // a run would not do its job: nothing recorded, or nothing shown
  Surprise,  // a run works, but not as the sysop is likely to expect
};

/// Something the check found.
struct CheckProblem {
  ProblemKind Kind = ProblemKind::FailsRun;
  std::string What;  // "line 12 (TitleColourNumber) is 31"
  std::string Why;   // what a run does about it
  std::string Fix;   // what the sysop can do
};

struct CheckReport {
  std::string Text;                    // for standard output
  std::vector<CheckProblem> Problems;  // as named in the text, in its order
  int ExitStatus = 0;                  // kCheckFailedExitStatus when a problem fails a run
};

/// The exit status of a check that found a run would fail.
inline constexpr int kCheckFailedExitStatus = 1;

/// What the check needs of the system. Of the file system only what looks
/// is used: `readFile` (on regular files only) and the paths a run would
/// use (`replacedFileFor`, `temporaryFileProblem`); the list lock is asked how it stands.
struct CheckSystem {
  FileSystem& files;
  ListLocks& locks;
  const Environment& environment;
  const SetUpProbe& probe;
  /// --dropfile: the drop file to look at in place of settings line 2.
  std::optional<std::string> DropFilePath = std::nullopt;
  /// The message bases, for the network's area (MIRVANDO_NETWORK_AREA):
  /// opened to see how the area stands and its lock tried, never waited on;
  /// nothing is written. Without them the area is not looked at.
  MessageBaseFiles* Bases = nullptr;
  /// Where the door's examples are installed, for the fixes that point to
  /// the commented Mirvando.cfg.
  std::string ExamplesFolder = "/usr/share/doc/mirvando/examples";
};

CheckReport checkDoorFolder(const CheckSystem& system);

/// The widest line of the report as printed.
inline constexpr std::size_t kReportWidth = 100;

/// The report's text as printed: each line longer than kReportWidth columns
/// broken at blanks (a word longer than that, such as a long path, stays
/// whole), the lines it is taken on to lined up under the text after the
/// line's label ("why: ", "FAILS A RUN: ") or two columns in.
std::string wrappedReport(std::string_view text);

}  // namespace mirvando

#endif  // MIRVANDO_SYSOP_CHECK_COMMAND_H_

// The door's entry point: builds the real platform objects and runs one call.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sysop/check_command.h"
#include "app/command_line.h"
#include "app/run_door.h"
#include "callers/door32_file.h"
#include "errors/door_error.h"
#include "settings/settings.h"
#include "sysop/list_commands.h"
#include "posix/posix_environment.h"
#include "posix/posix_file_system.h"
#include "posix/posix_inherited_descriptors.h"
#include "posix/posix_list_locks.h"
#include "posix/posix_message_base_files.h"
#include "posix/posix_local_terminal.h"
#include "posix/posix_platform.h"
#include "posix/posix_set_up_probe.h"
#include "inputs/com_variable.h"
#include "posix/posix_stop_request.h"
#include "posix/posix_system_log.h"
#include "inputs/seconds_variable.h"
#include "inputs/text_head.h"
#include "screen/list_screen.h"

namespace {

// The value of an option the command line gave, if it gave one.
std::optional<std::string> optionValue(const mirvando::CommandLine& command, const char* name) {
  const auto found = command.Values.find(name);
  return found == command.Values.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// Whether a run with these arguments may read a DOOR32.SYS, which names the
// caller's line itself (stdio, a socket) when MIRVANDO_COM1 does not: an
// argument names one (a board's drop file path, "--dropfile=..."), or
// settings line 2 here does.
bool mayTakeTheLineFromDoor32(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    const std::size_t equals = argument.find('=');
    if (mirvando::isDoor32FileName(
            equals == std::string::npos ? argument : argument.substr(equals + 1))) {
      return true;
    }
  }
  mirvando::PosixFileSystem files;
  try {
    const mirvando::SettingsText settings = mirvando::readSettingsText(mirvando::readTextHead(
        files, mirvando::kSettingsFileName, mirvando::kSettingsLineRules));
    return mirvando::isDoor32FileName(settings.Lines[mirvando::settings_line::kDropFilePathLine]);
  } catch (const mirvando::DoorError&) {
    return false;
  }
}

// What standard error is: the sysop's terminal, a pipe or a file (cron's
// mail, a shell's redirection, a log), or anything else (a socket, a
// device that is no terminal), which may be a caller's line.
enum class ErrorStream { Terminal, PipeOrFile, Other };

ErrorStream standardErrorKind() {
  struct stat error_stream {};
  if (fstat(STDERR_FILENO, &error_stream) != 0) {
    return ErrorStream::Other;
  }
  if (isatty(STDERR_FILENO) != 0) {
    return ErrorStream::Terminal;
  }
  if (S_ISFIFO(error_stream.st_mode) || S_ISREG(error_stream.st_mode)) {
    return ErrorStream::PipeOrFile;
  }
  return ErrorStream::Other;
}

// Whether an option is the sysop's alone: a command other than a call, or
// one that goes only with such commands.
bool isSysopOption(const mirvando::OptionEntry& option) {
  if (option.Asks == mirvando::Command::Run) {
    return !option.GoesWith.empty() &&
           std::find(option.GoesWith.begin(), option.GoesWith.end(), mirvando::Command::Run) ==
               option.GoesWith.end();
  }
  return option.Asks == mirvando::Command::Check || option.Asks == mirvando::Command::Show ||
         option.Asks == mirvando::Command::Export;
}

// Whether the refused arguments ask for one of the sysop's commands, which
// no BBS passes: then no caller is on the line, whatever the variables say.
bool asksForSysopCommand(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") {
      break;
    }
    for (const mirvando::OptionEntry& option : mirvando::doorOptions()) {
      if (isSysopOption(option) && argument.rfind(option.Long, 0) == 0) {
        return true;
      }
    }
  }
  return false;
}

// Whether standard error may be the caller's line: a COM variable names a
// line the door inherits (stdio, a descriptor), or a device that is standard
// error's own terminal; with MIRVANDO_COM1 unset, a DOOR32.SYS may name it.
bool callersLineMayBeStandardError(const mirvando::Environment& environment,
                                   const std::vector<std::string>& arguments) {
  struct stat error_stream {};
  if (fstat(STDERR_FILENO, &error_stream) != 0) {
    return true;
  }
  if (mirvando::readComVariable(environment, 1).Kind == mirvando::LineKind::Unset &&
      mayTakeTheLineFromDoor32(arguments)) {
    return true;
  }
  for (int port = 1; port <= 4; ++port) {
    const mirvando::PortLine line = mirvando::readComVariable(environment, port);
    struct stat device {};
    if (line.inherited() ||
        (line.Kind == mirvando::LineKind::Device &&
         stat(line.Path.c_str(), &device) == 0 && S_ISCHR(device.st_mode) &&
         device.st_rdev == error_stream.st_rdev)) {
      return true;
    }
  }
  return false;
}

// A refused command line ends the run with status 2 and records nothing. A
// sysop at a terminal reads the usage there; a pipe or a file (cron mails
// what a job writes there) gets one line. When standard error may be the
// caller's line, or is neither, the refusal goes to the system log alone,
// so that a caller never sees the door's usage; a pipe or a file gets it
// in the system log too, where a sysop looks for what a job did.
int refuseCommandLine(const mirvando::CommandLine& command,
                      const std::vector<std::string>& arguments) {
  mirvando::PosixEnvironment environment;
  const ErrorStream stream = standardErrorKind();
  const bool sysop_command = asksForSysopCommand(arguments);
  const bool may_be_caller =
      !sysop_command && callersLineMayBeStandardError(environment, arguments);
  if (stream == ErrorStream::Terminal && !may_be_caller) {
    std::fprintf(stderr, "mirvando: %s\n%s", command.Problem.c_str(),
                 mirvando::usageText().c_str());
    return mirvando::kUsageExitStatus;
  }
  if (stream == ErrorStream::PipeOrFile && !may_be_caller) {
    std::fprintf(stderr, "mirvando: %s; nothing recorded (mirvando --help lists the options)\n",
                 command.Problem.c_str());
  }
  std::string given;
  for (const std::string& argument : arguments) {
    given += " '" + argument + "'";
  }
  mirvando::PosixSystemLog log;
  log.error("command line refused, nothing recorded: " + command.Problem + " (arguments:" + given +
            "); see mirvando --help");
  return mirvando::kUsageExitStatus;
}

// `mirvando --check`: only the parts of the platform it looks through. The
// whole platform would take over the sysop's terminal and open devices.
int runCheck(const mirvando::CommandLine& command) {
  mirvando::PosixEnvironment environment;
  mirvando::PosixFileSystem files;
  mirvando::PosixSystemLog log;
  mirvando::PosixListLocks locks(log);
  mirvando::PosixSetUpProbe probe;
  mirvando::PosixMessageBaseFiles bases;
  const mirvando::CheckReport report = mirvando::checkDoorFolder(
      {files, locks, environment, probe, optionValue(command, "--dropfile"), &bases,
       MIRVANDO_EXAMPLES_FOLDER});
  const std::string text = mirvando::wrappedReport(report.Text);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return report.ExitStatus;
}

// `--show` and `--export`: the list read under the shared side of the lock,
// nothing recorded, nothing but the export's own file written.
int runListCommand(const mirvando::CommandLine& command) {
  mirvando::PosixEnvironment environment;
  const mirvando::SecondsVariable timeout = mirvando::readLockTimeout(environment);
  mirvando::PosixFileSystem files(mirvando::millisecondsOf(timeout));
  mirvando::PosixSystemLog log;
  mirvando::PosixListLocks locks(log);
  const mirvando::ListAccess access{files, locks, mirvando::millisecondsOf(timeout)};
  mirvando::CommandOutput output;
  if (!timeout.Valid) {
    output.Error += "mirvando: " +
                    mirvando::invalidSecondsNote(timeout, "for a node that writes the list") + "\n";
  }
  int status = 0;
  const auto value = [&command](const char* name) {
    return optionValue(command, name).value_or("");
  };
  mirvando::ListChoice choice;
  if (command.Values.contains("--network")) {
    choice = {mirvando::WhichList::Network, &environment};
  }
  if (command.Action == mirvando::Command::Show) {
    std::setlocale(LC_CTYPE, "");
    const mirvando::TerminalText terminal = mirvando::localeIsUtf8()
                                                ? mirvando::TerminalText::Utf8
                                                : mirvando::TerminalText::CodePage437;
    const mirvando::ShowForm form =
        value("--show") == "plain" ? mirvando::ShowForm::Plain : mirvando::ShowForm::Colour;
    // Into a file or a pipe the list goes without what acts on a screen.
    const mirvando::ScreenControls controls = isatty(STDOUT_FILENO) != 0
                                                  ? mirvando::ScreenControls::Kept
                                                  : mirvando::ScreenControls::Dropped;
    status = mirvando::showFromSettings(form, terminal, controls, access, output, choice);
  } else {
    const mirvando::ExportFormat format = value("--export") == "html"
                                              ? mirvando::ExportFormat::Html
                                              : mirvando::ExportFormat::Json;
    status = mirvando::exportFromSettings(format, value("--output"), access, output, choice);
  }
  std::fwrite(output.Standard.data(), 1, output.Standard.size(), stdout);
  std::fwrite(output.Error.data(), 1, output.Error.size(), stderr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything of the door's own is opened: a line the BBS hands over
  // by number must be one it passed.
  mirvando::InheritedDescriptors inherited = mirvando::InheritedDescriptors::noteOpenNow();
  // A BBS starts the door with no options (some pass words of their own,
  // which the door ignores); a sysop may ask for a command.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const mirvando::CommandLine command = mirvando::parseCommandLine(arguments);
  switch (command.Action) {
    case mirvando::Command::Help:
      std::fputs(mirvando::usageText().c_str(), stdout);
      return 0;
    case mirvando::Command::Version:
      std::printf("mirvando %s\n", MIRVANDO_PACKAGE_VERSION);
      return 0;
    case mirvando::Command::UsageError:
      return refuseCommandLine(command, arguments);
    case mirvando::Command::Check:
      return runCheck(command);
    case mirvando::Command::Show:
    case mirvando::Command::Export:
      return runListCommand(command);
    case mirvando::Command::Run:
      break;
  }
  // A run leaves the process in the C locale: nothing it writes or sends
  // depends on the sysop's locale, and the sysop's screen asks the locale
  // the environment names for its codeset itself (newlocale), so the
  // locale files are not loaded on every call.
  // A caller who hangs up must end the run through the carrier test, not
  // kill the door mid-write: a broken pipe is seen as a lost line. SIGHUP
  // (the line dropped) and SIGTERM, SIGINT, SIGQUIT (the BBS ends the door)
  // are stop requests: the line counts as lost from then on, and the run
  // ends the way a lost carrier ends it, with its files whole and status 0.
  std::signal(SIGPIPE, SIG_IGN);
  mirvando::installStopHandlers();
  // Started from a background process group, setting up the sysop's
  // terminal, or a key read from it, would otherwise stop the door.
  std::signal(SIGTTOU, SIG_IGN);
  std::signal(SIGTTIN, SIG_IGN);
  // Over a file-size limit a write must fail with EFBIG, so that the list
  // file being replaced stays whole and the failure is logged, rather than
  // the signal ending the door mid-write.
  std::signal(SIGXFSZ, SIG_IGN);
  // A fault (SIGSEGV and the like) puts the sysop's terminal back before it
  // ends the door: set up by the terminal when it first leaves its own mode.

  try {
    mirvando::PosixPlatform platform(std::move(inherited));
    return mirvando::runDoor(platform.platform(), {optionValue(command, "--dropfile")});
  } catch (const std::exception& error) {
    // The run catches everything it raises; this is the last guard, so that
    // nothing ends the door with an abort and a raw exception text.
    // Standard error may be the caller's own line, so the system log is told.
    mirvando::PosixSystemLog().error(std::string("door ended: ") + error.what());
    return 255;
  }
}

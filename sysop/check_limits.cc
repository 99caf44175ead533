#include "sysop/check_limits.h"

#include <string>

#include "inputs/seconds_variable.h"
#include "inputs/local_screen_choice.h"
#include "platform/system_log.h"

namespace mirvando {
namespace {

// A variable of whole seconds as the check explains it.
struct LimitVariable {
  const char* Name;
  // The readers in the table share this one type, so a further variable needs a reader with the
  // same parameter and result.
  decltype(&readIdleTimeout) Read;
  // Padded by hand to twelve characters, so that the text after it lines up with the screen and
  // message lines.
  const char* Label;    // the report's column
  const char* Meaning;  // what the seconds are
  // Serves twice: it explains a value of 0 in effect, and it ends the advice given after an
  // invalid value.
  const char* Zero;     // what 0 means
};

// The rows are reported in this order, and a row added here is explained and checked without
// further code.
const LimitVariable kLimitVariables[] = {
    {"MIRVANDO_IDLE_TIMEOUT", readIdleTimeout, "idle timeout",
     "a caller who sends no key for that long at a prompt counts as gone",
     "a wait for the caller's key never ends"},
    {"MIRVANDO_LOCK_TIMEOUT", readLockTimeout, "lock wait   ",
     "how long a run waits for another node that is writing the list",
     "a wait for another node that is writing the list never ends"},
};

std::string secondsText(int seconds) { return std::to_string(seconds) + " s"; }

// The seconds a value the run cannot read most likely meant: "5s" 5, "2m"
// 120, "1h" 3600, any other letter after the digits seconds; the default for
// one without digits in front or with more than six.
std::string secondsExample(const std::string& value, int default_seconds) {
  const std::size_t end = value.find_first_not_of("0123456789");
  const std::string digits = value.substr(0, end);
  if (digits.empty() || digits.size() > 6) {
    return std::to_string(default_seconds);
  }
  const char unit = end == std::string::npos ? 's' : value[end];
  // 64 bits: 999999 hours in seconds is past a 32-bit long (armhf).
  const long long count = std::stoll(digits);
  switch (unit) {
    case 'm':
    case 'M':
      return std::to_string(count * 60);
    case 'h':
    case 'H':
      return std::to_string(count * 3600);
    default:
      return digits;
  }
}

void explainLimitVariable(ReportWriter& report, const Environment& environment,
                            const LimitVariable& variable) {
  const auto timeout = variable.Read(environment);
  const std::string name = variable.Name;
  const std::string set = timeout.Value.empty() ? name + " not set"
                                                : name + "=" + quoted(timeout.Value);
  report.line("  " + std::string(variable.Label) + " " +
              (timeout.Seconds == 0 ? std::string("0 (") + variable.Zero + ")"
                                    : secondsText(timeout.Seconds) + ": " + variable.Meaning) +
              "; " + set);
  if (!timeout.Valid) {
    report.surprise(name + " is " + quoted(timeout.Value) +
                        ", not a whole number of seconds, so a run takes " +
                        secondsText(timeout.Seconds),
                    "a run takes the default for a value it cannot read, and notes it in the "
                    "system log",
                    "write the seconds as digits only, such as " + name + "=" +
                        secondsExample(timeout.Value, timeout.Seconds) + " (0: " +
                        variable.Zero + ")");
  }
}

// The sysop's screen: a terminal MIRVANDO_LOCAL names that cannot be opened
// leaves the run without one.
void explainLocalScreen(ReportWriter& report, const CheckSystem& system,
                        const PortLine& handed_over_line) {
  const LocalScreenChoice screen = chooseLocalScreen(system.environment, handed_over_line);
  if (screen.Device.empty()) {
    report.line("  local screen none (" + screen.Reason + ")");
    return;
  }
  const PathState state = system.probe.pathState(screen.Device);
  std::string shown = describePath(state);
  if (usableLocalScreen(state)) {
    // Opened for real: /dev/tty is there and open to all, yet a process
    // without a controlling terminal (a board started as a daemon) cannot
    // open it.
    if (const std::string opening = system.probe.terminalOpenProblem(screen.Device);
        !opening.empty()) {
      shown += ", but does not open (" + opening + ")";
    }
  }
  report.line("  local screen " + quoted(screen.Device) + " (" + screen.Reason + "): " + shown);
  if (screen.Named && (!usableLocalScreen(state) || shown != describePath(state))) {
    report.surprise("MIRVANDO_LOCAL is " + quoted(screen.Device) + ", which is " + shown +
                        ", so a run has no local screen",
                    "the sysop sees nothing of the call, and a local call's list nobody at all",
                    "name the sysop's terminal (tty shows it) in MIRVANDO_LOCAL, none for no "
                    "screen, or leave it unset for the controlling terminal");
  }
}

}  // namespace

bool usableLocalScreen(const PathState& state) {
  // The local terminal opens it for reading and writing; whatever opens so
  // (a terminal, or even a file the mirror is then written into) serves.
  return state.Kind != PathKind::Missing && state.Kind != PathKind::Folder &&
         state.Readable && state.Writable;
}

std::string keyWaitText(const Environment& environment) {
  const auto idle = readIdleTimeout(environment);
  // Must be tested first: 0 means the wait has no end, and the sentence below would claim an end
  // after 0 s.
  if (idle.Seconds == 0) {
    return "for ever (MIRVANDO_IDLE_TIMEOUT is 0)";
  }
  return "until the idle timeout ends the call after " + secondsText(idle.Seconds);
}

void explainLimits(ReportWriter& report, const CheckSystem& system,
                   const PortLine& handed_over_line) {
  report.heading("Limits and messages, with the variables as set for this check:");
  for (const LimitVariable& variable : kLimitVariables) {
    explainLimitVariable(report, system.environment, variable);
  }
  explainLocalScreen(report, system, handed_over_line);
  if (system.probe.hasSystemLog()) {
    report.line("  messages     the system log (why a run failed, with what the system said)");
    return;
  }
  const std::string log_path = system.probe.fullPath(kMessageLogFileName);
  report.line("  messages     " + quoted(log_path) + ": there is no system log");
  report.surprise("there is no system log: the door's messages go to " + quoted(log_path),
                  "nothing listens on /dev/log, so the messages that say why a run failed, "
                  "with what the system said, are written to that file instead",
                  "read them there, or start a log daemon (rsyslog, systemd-journald) so "
                  "that they go to the system log with the rest");
}

}  // namespace mirvando

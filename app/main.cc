// The door's entry point: builds the real platform objects and runs one call.

#include <signal.h>
#include <syslog.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <initializer_list>

#include "app/run_door.h"
#include "platform/posix_local_terminal.h"
#include "platform/posix_platform.h"
#include "platform/posix_stop_request.h"
#include "screen/list_screen.h"

namespace {

// A fault ends the door with a signal; it must not leave the sysop's terminal
// without echo. The handler puts the terminal back and lets the signal end
// the process as it would have.
void restoreTerminalAndDie(int signal_number) {
  mirvando::PosixLocalTerminal::restoreAll();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Only signals that would end the door as they stand: one the BBS chose to
// ignore stays ignored, and a handler already there (a sanitizer's) stays.
void restoreTerminalOnFatalSignals() {
  for (int signal_number : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      std::signal(signal_number, restoreTerminalAndDie);
    }
  }
}

void printUsage() {
  std::printf(
      "Usage: mirvando\n"
      "A last-callers door for BBSes. The BBS starts it once per call in the door's\n"
      "folder, which holds Mirvando.cfg; it reads the DOOR.SYS drop file named there.\n"
      "The modem line for COM1..COM4 is set with MIRVANDO_COM1..MIRVANDO_COM4 (a device\n"
      "path, \"stdio\" or \"fd:N\"); the sysop's screen with MIRVANDO_LOCAL (a device\n"
      "or \"none\"). Exit status: 0, or 255 after an error no handler took.\n");
}

}  // namespace

int main(int argc, char** argv) {
  // A BBS starts the door with no arguments (some pass their own, which the
  // door ignores); a sysop may ask for help or the version.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    printUsage();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("mirvando %s\n", mirvando::kVersionText);
    return 0;
  }
  std::setlocale(LC_CTYPE, "");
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
  restoreTerminalOnFatalSignals();

  try {
    mirvando::PosixPlatform platform;
    return mirvando::runDoor(platform.platform());
  } catch (const std::exception& error) {
    // The run catches everything it raises; this is the last guard, so that
    // nothing ends the door with an abort and a raw exception text.
    // Standard error may be the caller's own line, so the system log is told.
    openlog("mirvando", LOG_PID, LOG_USER);
    syslog(LOG_ERR, "door ended: %s", error.what());
    return 255;
  }
}

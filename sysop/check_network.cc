/*
 * Tells the sysop how a run would take part in the network's last-callers echo, from the
 * variables, the settings and what is on disk. explainNetwork reads one NetworkSetup, stops before
 * the heading when no area is named, and otherwise has a helper explain each topic. The helpers
 * share nothing but the ReportWriter: each adds its line and, where needed, a problem, failsRun
 * for work the run cannot do and surprise for what the sysop may not expect. The lines come out in
 * the order of the calls.
 */
#include "sysop/check_network.h"

#include "network/ftn_address.h"
#include "network/jam_base.h"
#include "platform/file_system.h"
#include "inputs/network_variables.h"
#include "inputs/seconds_variable.h"

namespace mirvando {
namespace {

const char* const kAreaFix =
    "name the echo's JAM area in MIRVANDO_NETWORK_AREA as the tosser's configuration names it, "
    "its path without the extension (AREA FSX_DAT ... JAM /var/spool/ftn/msg/fsx_dat), and "
    "let the user the board runs the door as read and write its four files";

// A missing area is made by the first post: its folder must take new files.
void explainMissingArea(ReportWriter& report, const CheckSystem& system,
                        const std::string& area) {
  // The area is a path without an extension, so "ftn/fsx_dat" gives the folder "ftn".
  const std::string folder = folderOf(area);
  const PathState state = system.probe.pathState(folder);
  if (state.Kind == PathKind::Folder && state.Writable) {
    // Only a line and no problem: a new board has no area before its first post.
    report.line("  area         " + quoted(area) +
                ": no area yet; the first post makes its four files in " + quoted(folder));
    return;
  }
  report.line("  area         " + quoted(area) + ": missing, and its folder " + quoted(folder) +
              " is " + describePath(state));
  report.failsRun("the network area " + quoted(area) + " is missing and cannot be made",
                  "no call is posted to the network; the board's own list is recorded as always",
                  kAreaFix);
}

void explainArea(ReportWriter& report, const CheckSystem& system, const std::string& area) {
  // Without Bases the area gets no line at all; explainNetwork still goes on to the address, the
  // show flag and the list files.
  if (system.Bases == nullptr) {
    return;
  }
  JamBase base(*system.Bases, area);
  // Now or not at all: the check never waits on a tosser at work.
  const JamAreaStanding standing = base.standing(1);
  // Broken is the kind that leaves the switch, to be reported below; the others return. A kind
  // added without a case of its own would be reported as unusable too.
  switch (standing.Kind) {
    case JamAreaStandingKind::Usable:
      // Detail names the area itself here ("ftn/fsx_dat: a JAM area of 1 messages, ..."), so the
      // quoted name the other kinds put in front is left out.
      report.line("  area         " + standing.Detail +
                  "; its files can be written and its lock taken");
      return;
    case JamAreaStandingKind::Missing:
      explainMissingArea(report, system, area);
      return;
    case JamAreaStandingKind::Locked:
      report.line("  area         " + quoted(area) + ": its lock is held now (" +
                  standing.Detail + ")");
      // A surprise and not a failed run, since the lock may be free again by the time a run asks
      // for it.
      report.surprise("another program holds the lock of the network area " + quoted(area),
                      "a tosser at work holds it for a moment; a run waits for it as long as "
                      "MIRVANDO_LOCK_TIMEOUT says, then drops the post with a line in the "
                      "system log",
                      "check again; if it stays held, find the program that keeps it (fuser " +
                          area + ".jhr)");
      return;
    case JamAreaStandingKind::Broken:
      break;
  }
  report.line("  area         " + quoted(area) + ": " + standing.Detail);
  report.failsRun("the network area " + quoted(area) + " cannot be used: " + standing.Detail,
                  "no call is posted to it and the network's list is left as it was; the "
                  "board's own list is recorded as always",
                  kAreaFix);
}

void explainAddress(ReportWriter& report, const NetworkSetup& setup) {
  // The parsed address serves only as a test of the form; the report shows the text as it was set.
  // 21:1/100 passes, 21:1 without a node does not.
  if (parseFtnAddress(setup.Address)) {
    report.line("  address      " + quoted(setup.Address));
    return;
  }
  // The form hint belongs to the second branch alone, as + binds before ?:, so an empty address
  // reads just "not set".
  report.line("  address      " + (setup.Address.empty() ? std::string("not set")
                                                         : quoted(setup.Address) +
                                                               ": not zone:net/node[.point]"));
  report.failsRun(std::string(kNetworkAddressVariable) +
                      (setup.Address.empty() ? " is not set" : " is " + quoted(setup.Address)),
                  "a message needs the board's address (its MSGID and Origin line): no call "
                  "is posted",
                  "set it to the board's address in the network, as the tosser's AKA line "
                  "gives it, such as 21:1/100 (a point: 21:1/100.2)");
}

void explainListFiles(ReportWriter& report, const CheckSystem& system,
                      const NetworkSetup& setup) {
  for (const std::string& path : {setup.ListPath, setup.PlainListPath}) {
    // The folder asked about is that of the file replacedFileFor gives, while the report names the
    // path as set. The file itself is not looked at, so one that does not exist yet is no problem.
    const std::string folder = folderOf(system.files.replacedFileFor(path));
    const PathState state = system.probe.pathState(folder);
    const bool writable = state.Kind == PathKind::Folder && state.Writable;
    report.line("  list file    " + quoted(path) +
                (writable ? ": its folder takes it" : ": its folder is " + describePath(state)));
    if (!writable) {
      report.failsRun("the network's list file " + quoted(path) + " cannot be written",
                      "the network's list is never updated, nor shown",
                      "name a file in a folder the door's user can write in " +
                          std::string(kNetworkListVariable) + " or " +
                          kNetworkPlainListVariable);
    }
  }
}

void explainShow(ReportWriter& report, const NetworkSetup& setup, const Settings& settings) {
  report.line(std::string("  shown        ") +
              (setup.Show ? "yes: after the board's own list" : "no: written, never shown") +
              (setup.ShowValue.empty() ? "; " + std::string(kNetworkShowVariable) + " not set"
                                       : "; " + std::string(kNetworkShowVariable) + "=" +
                                             quoted(setup.ShowValue)));
  if (!setup.ShowValid) {
    report.surprise(std::string(kNetworkShowVariable) + " is " + quoted(setup.ShowValue),
                    "only Y (or y) shows the network's list; a run reads anything else as N",
                    "write Y to show it, N (or nothing) not to");
  } else if (setup.Show && !settings.ShowToCaller) {
    report.surprise("the network's list is to be shown, but line 13 shows no list",
                    "a caller who sees no list of the board sees none of the network either",
                    "set line 13 to Y");
  }
}

}  // namespace

void explainNetwork(ReportWriter& report, const CheckSystem& system, const Settings& settings) {
  const NetworkSetup setup =
      readNetworkSetup(system.environment, settings.HistoryPath, settings.PlainListPath);
  if (!setup.named()) {
    return;
  }
  report.heading("The network's last callers, with the variables as set for this check:");
  explainArea(report, system, setup.Area);
  explainAddress(report, setup);
  report.line("  telnet       " + (setup.Telnet.empty() ? std::string("not set (sent empty)")
                                                        : quoted(setup.Telnet)));
  explainShow(report, setup, settings);
  explainListFiles(report, system, setup);
}

}  // namespace mirvando

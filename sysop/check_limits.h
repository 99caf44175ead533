#ifndef MIRVANDO_SYSOP_CHECK_LIMITS_H_
#define MIRVANDO_SYSOP_CHECK_LIMITS_H_

// The part of the sysop's check about the run's limits and messages: the
// seconds variables (MIRVANDO_IDLE_TIMEOUT, MIRVANDO_LOCK_TIMEOUT) as a run
// reads them, the sysop's screen, and where the run's messages go.

#include <string>

#include "sysop/check_command.h"
#include "sysop/check_report.h"
#include "platform/serial_port.h"
#include "platform/set_up_probe.h"

namespace mirvando {

/// How a wait for the caller's key ends, for the report: "until the idle
/// timeout ends the call after 300 s" or, with MIRVANDO_IDLE_TIMEOUT=0,
/// "for ever (MIRVANDO_IDLE_TIMEOUT is 0)".
std::string keyWaitText(const Environment& environment);

/// Whether a run could open what `state` describes as the local screen (for
/// reading and writing, as the local terminal opens it).
bool usableLocalScreen(const PathState& state);

/// Lists the idle timeout, the lock wait, the local screen and where messages
/// go, and names an invalid seconds variable, a local screen MIRVANDO_LOCAL
/// names that cannot be opened, or a missing system log as a surprise.
/// `handed_over_line`: the caller's line the drop file names, Unset for none.
void explainLimits(ReportWriter& report, const CheckSystem& system,
                   const PortLine& handed_over_line);

}  // namespace mirvando

#endif  // MIRVANDO_SYSOP_CHECK_LIMITS_H_

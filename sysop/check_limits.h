#ifndef MIRVANDO_SYSOP_CHECK_LIMITS_H_
#define MIRVANDO_SYSOP_CHECK_LIMITS_H_

// The part of the sysop's check about the run's limits and messages: the
// seconds variables (MIRVANDO_IDLE_TIMEOUT, MIRVANDO_LOCK_TIMEOUT) as a run
// reads them, and where the run's messages go.

#include <string>

#include "sysop/check_command.h"
#include "sysop/check_report.h"

namespace mirvando {

/// How a wait for the caller's key ends, for the report: "until the idle
/// timeout ends the call after 300 s" or, with MIRVANDO_IDLE_TIMEOUT=0,
/// "for ever (MIRVANDO_IDLE_TIMEOUT is 0)".
std::string keyWaitText(const Environment& environment);

/// Lists the idle timeout, the lock wait and where messages go, and names an
/// invalid seconds variable or a missing system log as a surprise.
void explainLimits(ReportWriter& report, const CheckSystem& system);

}  // namespace mirvando

#endif  // MIRVANDO_SYSOP_CHECK_LIMITS_H_

#ifndef MIRVANDO_SYSOP_CHECK_NETWORK_H_
#define MIRVANDO_SYSOP_CHECK_NETWORK_H_

// The part of the sysop's check about the board's part in a network's
// last-callers echo (inputs/network_variables.h): each MIRVANDO_NETWORK_*
// variable as a run reads it; the echo's JAM area, as JamBase::standing
// finds it (its four files, the JAM signature, whether the run's user can
// open them for writing and take the area's lock now, let go at once), or,
// while it is missing, whether the first post can make it; the address's
// form; and the folders of the network list's two files. Nothing is made
// or changed.

#include "settings/settings.h"
#include "sysop/check_command.h"
#include "sysop/check_report.h"

namespace mirvando {

/// Explains the network's variables for a board whose settings are
/// `settings`; without MIRVANDO_NETWORK_AREA the board takes no part and
/// the report says nothing of it.
void explainNetwork(ReportWriter& report, const CheckSystem& system, const Settings& settings);

}  // namespace mirvando

#endif  // MIRVANDO_SYSOP_CHECK_NETWORK_H_

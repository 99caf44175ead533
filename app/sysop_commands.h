#ifndef MIRVANDO_APP_SYSOP_COMMANDS_H_
#define MIRVANDO_APP_SYSOP_COMMANDS_H_

// The list commands as a sysop runs them in the door's folder: the list
// paths come from Mirvando.cfg, as they do for a call. Nothing here runs
// during a call.

#include <string>

#include "export/list_commands.h"

namespace mirvando {

class FileSystem;

/// `--export json|html [--output FILE]`: runExport on the colour list named
/// by settings line 4. An `output_path` of "" prints the document. Returns
/// kCommandFailed with a message when Mirvando.cfg cannot be read or used.
int exportFromSettings(ExportFormat format, const std::string& output_path, FileSystem& files,
                       CommandOutput& output);

/// `--show [colour|plain]`: runShow on the list file named by settings line 4
/// (colour) or 3 (plain). Returns kCommandFailed with a message when
/// Mirvando.cfg cannot be read or used.
int showFromSettings(ShowForm form, TerminalText terminal, FileSystem& files,
                     CommandOutput& output);

}  // namespace mirvando

#endif  // MIRVANDO_APP_SYSOP_COMMANDS_H_

#ifndef MIRVANDO_SYSOP_LIST_COMMANDS_H_
#define MIRVANDO_SYSOP_LIST_COMMANDS_H_

// The list outside a call: the sysop's commands that show the current list
// or export it for a web page. They only read the list files and never
// record anyone. A run writes each list file with one FileSystem::replaceFile,
// and the export's own file goes out the same way, so where that replaces a
// file in one step (temporary file and rename) a read sees the old list or
// the new one, never half of one, and a web server never serves half a page.
// What the commands print is returned, so the command line decides where it
// goes.

#include <optional>
#include <string>
#include <string_view>

#include "export/list_view.h"

namespace mirvando {

class Environment;
class FileSystem;
class ListLocks;

/// The files the commands read and write, and the list lock they read
/// under, waited for as long as a run waits (MIRVANDO_LOCK_TIMEOUT).
struct ListAccess {
  FileSystem& files;
  ListLocks& locks;
  int LockTimeoutMs;
};

/// Exit statuses of the commands.
inline constexpr int kCommandSucceeded = 0;
inline constexpr int kCommandFailed = 1;

/// What a command prints.
struct CommandOutput {
  std::string Standard;  // for standard output, bytes as they are to go out
  std::string Error;     // for standard error: messages, each ending with a line end
};

/// What is wrong with the colour list `colour_text` as the door reads it
/// back (a row without its frame, no separator line), or nothing when it is
/// whole, empty or only line ends. A damaged list is the same answer for
/// --show, --export and --check: it is named, left as it is, and the status
/// is 1, as the next call would replace both list files with a list of its
/// caller alone.
std::optional<std::string> listDamage(std::string_view colour_text);

/// The message for a damaged list at `path`.
std::string damagedListMessage(const std::string& path, const std::string& damage);

enum class ExportFormat { Json, Html };

/// Which list a command reads: the board's own (settings lines 4 and 3) or
/// the network's, whose files the MIRVANDO_NETWORK_* variables name
/// (inputs/network_variables.h).
enum class WhichList { Board, Network };
struct ListChoice {
  WhichList Which = WhichList::Board;
  const Environment* Variables = nullptr;  // for the network's list
};

/// `--export json|html [--output FILE]`.
struct ExportRequest {
  ExportFormat Format = ExportFormat::Json;
  std::string HistoryPath;    // the colour list the document is made from
  std::string PlainListPath;  // named only so that --output cannot overwrite it
  std::string OutputPath;     // --output FILE; empty: the document goes to standard output
  WhichList List = WhichList::Board;  // the network's list has columns of its own
};

/// Reads the colour list and renders it (export/list_json.h,
/// export/list_html.h) to standard output or, with an output path, into that
/// file in one replacement. A missing or empty list gives the document of an
/// empty list. Returns kCommandFailed with a message, writing nothing, when
/// the list is damaged, cannot be read, or the output path names one of the
/// two list files, or when the output file cannot be written. The list files
/// are never written.
int runExport(const ExportRequest& request, const ListAccess& access, CommandOutput& output);

enum class ShowForm { Colour, Plain };

/// `--show [colour|plain]`.
struct ListViewRequest {
  ShowForm Form = ShowForm::Colour;
  std::string HistoryPath;    // the colour list
  std::string PlainListPath;  // the plain list
  TerminalText Terminal = TerminalText::CodePage437;
  ScreenControls Controls = ScreenControls::Kept;
};

/// The chosen list file for the sysop's terminal (export/list_view.h). A
/// missing file prints nothing but a note and succeeds; any other failure
/// to read it returns kCommandFailed with a message. A damaged colour list
/// (listDamage) is printed as it stands and named, with kCommandFailed.
int runShow(const ListViewRequest& request, const ListAccess& access, CommandOutput& output);

/// `--export json|html [--output FILE]`: runExport on the colour list named
/// by settings line 4. An `output_path` of "" prints the document. Returns
/// kCommandFailed with a message when Mirvando.cfg cannot be read or used.
int exportFromSettings(ExportFormat format, const std::string& output_path,
                       const ListAccess& access, CommandOutput& output,
                       const ListChoice& choice = {});

/// `--show [colour|plain]`: runShow on the list file named by settings line 4
/// (colour) or 3 (plain). Returns kCommandFailed with a message when
/// Mirvando.cfg cannot be read or used.
int showFromSettings(ShowForm form, TerminalText terminal, ScreenControls controls,
                     const ListAccess& access, CommandOutput& output,
                     const ListChoice& choice = {});

}  // namespace mirvando

#endif  // MIRVANDO_SYSOP_LIST_COMMANDS_H_

#include "sysop/list_commands.h"

#include <memory>
#include <optional>

#include "errors/door_error.h"
#include "export/list_html.h"
#include "export/list_json.h"
#include "export/list_snapshot.h"
#include "callers/list_file.h"
#include "platform/file_system.h"
#include "platform/list_lock.h"
#include "inputs/network_variables.h"
#include "settings/settings.h"
#include "text/visible_text.h"

namespace mirvando {

namespace {

// The file's text, or nothing when it does not exist. It is read under the
// shared side of the list lock, so that no node is halfway through its
// writing; where no lock can be had the file is read all the same (it is
// only ever replaced whole). `modified`, when given, gets the time the file
// was written, taken under the same hold.
std::optional<std::string> readIfPresent(const ListAccess& access, const std::string& path,
                                         const std::string& history_path,
                                         std::optional<LocalMoment>* modified = nullptr) {
  const std::unique_ptr<ListLock> lock =
      access.locks.lockList(history_path, LockKind::Shared, access.LockTimeoutMs);
  try {
    std::string text = access.files.readFile(path);
    if (modified != nullptr) {
      *modified = access.files.modifiedAt(path);
    }
    return text;
  } catch (const DoorError& error) {
    if (error.number() == ErrorNumber::FileNotFound) {
      return std::nullopt;
    }
    throw;
  }
}

int failed(CommandOutput& output, const std::string& message) {
  output.Error += "mirvando: " + message + "\n";
  return kCommandFailed;
}

// The settings of the door's folder, or nothing after a message.
std::optional<Settings> folderSettings(FileSystem& files, CommandOutput& output) {
  std::string text;
  try {
    text = files.readFile(kSettingsFileName);
  } catch (const DoorError& error) {
    output.Error += std::string("mirvando: cannot read ") + kSettingsFileName + ": " +
                    reasonText(error) + "\n";
    return std::nullopt;
  }
  try {
    return deriveSettings(readSettings(text));
  } catch (const DoorError& error) {
    output.Error += std::string("mirvando: ") + kSettingsFileName + " cannot be used: " +
                    reasonText(error) + "\n";
    return std::nullopt;
  }
}

// Runs `command` on `request` with the two list files that Mirvando.cfg in
// the door's folder names (line 4 the colour list, line 3 the plain one).
// The network's list files stand beside the board's unless the variables
// name them.
template <typename Request>
int onFolderLists(Request request,
                  int (*command)(const Request&, const ListAccess&, CommandOutput&),
                  const ListAccess& access, CommandOutput& output, const ListChoice& choice) {
  const std::optional<Settings> settings = folderSettings(access.files, output);
  if (!settings) {
    return kCommandFailed;
  }
  request.HistoryPath = settings->HistoryPath;
  request.PlainListPath = settings->PlainListPath;
  if (choice.Which == WhichList::Network && choice.Variables != nullptr) {
    const NetworkSetup network =
        readNetworkSetup(*choice.Variables, settings->HistoryPath, settings->PlainListPath);
    request.HistoryPath = network.ListPath;
    request.PlainListPath = network.PlainListPath;
  }
  return command(request, access, output);
}

}  // namespace

std::optional<std::string> listDamage(std::string_view colour_text) {
  if (colour_text.find_first_not_of("\r\n") == std::string_view::npos) {
    // No caller recorded yet, or a run's recovery halfway.
    return std::nullopt;
  }
  try {
    // The reading a run does, over every row.
    History history;
    readAllHistoryRows(std::string(colour_text), history);
  } catch (const DoorError& error) {
    return detailOrReasonText(error);
  }
  return std::nullopt;
}

std::string damagedListMessage(const std::string& path, const std::string& damage) {
  return "the list of callers in " + quoted(path) + " is damaged (" + damage +
         "); it was left as it is, and the next call replaces both list files with a list of "
         "its caller alone";
}

// Whether `output` names `list`: the same text, or the same file under
// another name ("./LASTCALL.ANS", a link).
bool namesSameFile(FileSystem& files, const std::string& output, const std::string& list) {
  if (output == list) {
    return true;
  }
  const std::optional<FileStamp> output_file = files.stamp(output);
  return output_file && output_file == files.stamp(list);
}

int runExport(const ExportRequest& request, const ListAccess& access, CommandOutput& output) {
  FileSystem& files = access.files;
  if (!request.OutputPath.empty() &&
      (namesSameFile(files, request.OutputPath, request.HistoryPath) ||
       namesSameFile(files, request.OutputPath, request.PlainListPath))) {
    return failed(output, "--output " + quoted(request.OutputPath) +
                              " names a list file of the door; nothing was written");
  }

  std::optional<std::string> text;
  std::optional<LocalMoment> updated;
  try {
    text = readIfPresent(access, request.HistoryPath, request.HistoryPath, &updated);
  } catch (const DoorError& error) {
    return failed(output, "cannot read " + quoted(request.HistoryPath) + ": " + reasonText(error));
  }

  ListSnapshot snapshot;
  if (text) {
    if (const std::optional<std::string> damage = listDamage(*text)) {
      return failed(output, damagedListMessage(request.HistoryPath, *damage));
    }
    try {
      snapshot = readListSnapshot(*text);
    } catch (const DoorError& error) {
      // Rows a run reads back, around a head or foot the export cannot place.
      return failed(output, "the list of callers in " + quoted(request.HistoryPath) +
                                " cannot be exported (" + detailOrReasonText(error) +
                                "); a run still reads its rows, and it was left as it is");
    }
    if (snapshot.Present) {
      snapshot.Updated = updated;
    }
  }

  const std::string document =
      request.Format == ExportFormat::Html ? renderListHtml(snapshot)
      : request.List == WhichList::Network ? renderNetworkListJson(snapshot)
                                           : renderListJson(snapshot);
  if (request.OutputPath.empty()) {
    output.Standard += document;
    return kCommandSucceeded;
  }
  try {
    files.replaceFile(request.OutputPath, document);
  } catch (const DoorError& error) {
    return failed(output, "cannot write " + quoted(request.OutputPath) + ": " + reasonText(error));
  }
  return kCommandSucceeded;
}

int runShow(const ListViewRequest& request, const ListAccess& access, CommandOutput& output) {
  const std::string& path =
      request.Form == ShowForm::Colour ? request.HistoryPath : request.PlainListPath;
  std::optional<std::string> text;
  try {
    text = readIfPresent(access, path, request.HistoryPath);
  } catch (const DoorError& error) {
    return failed(output, "cannot read " + quoted(path) + ": " + reasonText(error));
  }
  if (!text) {
    output.Error += "mirvando: no list yet: " + quoted(path) + " does not exist\n";
    return kCommandSucceeded;
  }
  output.Standard += listTextForTerminal(*text, request.Terminal, request.Controls);
  // The colour list is the one a run reads back: shown either way, it is
  // judged as a run would judge it.
  std::optional<std::string> colour = text;
  if (path != request.HistoryPath) {
    try {
      colour = readIfPresent(access, request.HistoryPath, request.HistoryPath);
    } catch (const DoorError&) {
      colour = std::nullopt;  // a run that cannot read it names it in Mirvando.Err
    }
  }
  if (colour) {
    if (const std::optional<std::string> damage = listDamage(*colour)) {
      return failed(output, damagedListMessage(request.HistoryPath, *damage));
    }
  }
  return kCommandSucceeded;
}

int exportFromSettings(ExportFormat format, const std::string& output_path,
                       const ListAccess& access, CommandOutput& output, const ListChoice& choice) {
  ExportRequest request;
  request.Format = format;
  request.OutputPath = output_path;
  request.List = choice.Which;
  return onFolderLists(request, runExport, access, output, choice);
}

int showFromSettings(ShowForm form, TerminalText terminal, ScreenControls controls,
                     const ListAccess& access, CommandOutput& output, const ListChoice& choice) {
  ListViewRequest request;
  request.Form = form;
  request.Terminal = terminal;
  request.Controls = controls;
  return onFolderLists(request, runShow, access, output, choice);
}

}  // namespace mirvando

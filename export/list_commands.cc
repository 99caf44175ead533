/*
 * Carries out the export and show commands on the door's list files. Each reads its source through
 * FileSystem, turns it into output text, and reports through CommandOutput and the returned
 * status. DoorErrors from reading, parsing and replacing files are caught here and become one
 * message line each.
 */
#include "export/list_commands.h"

#include <optional>

#include "errors/door_error.h"
#include "export/list_html.h"
#include "export/list_json.h"
#include "export/list_snapshot.h"
#include "platform/file_system.h"

namespace mirvando {

namespace {

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string failureText(const DoorError& error) { return std::string(errorText(error.number())); }

// The file's text, or nothing when it does not exist.
std::optional<std::string> readIfPresent(FileSystem& files, const std::string& path) {
  // Only error 53 counts as absent. Others, such as 76 for a missing folder, are rethrown
  // unchanged for the caller to report as a failed read.
  try {
    return files.readFile(path);
  } catch (const DoorError& error) {
    if (error.number() == ErrorNumber::FileNotFound) {
      return std::nullopt;
    }
    throw;
  }
}

// Returns the failure status so that a caller can report and leave in one statement.
int failed(CommandOutput& output, const std::string& message) {
  output.Error += "mirvando: " + message + "\n";
  return kCommandFailed;
}

}  // namespace

int runExport(const ExportRequest& request, FileSystem& files, CommandOutput& output) {
  // Tested before anything is read, so a refused request touches no file.
  if (!request.OutputPath.empty() &&
      (request.OutputPath == request.HistoryPath || request.OutputPath == request.PlainListPath)) {
    return failed(output, "--output " + quoted(request.OutputPath) +
                              " names a list file of the door; nothing was written");
  }

  std::optional<std::string> text;
  try {
    text = readIfPresent(files, request.HistoryPath);
  } catch (const DoorError& error) {
    return failed(output, "cannot read " + quoted(request.HistoryPath) + ": " + failureText(error));
  }

  // With no history file the snapshot stays as constructed and is still rendered, so the export
  // succeeds without one.
  ListSnapshot snapshot;
  if (text) {
    try {
      snapshot = readListSnapshot(*text);
    } catch (const DoorError& error) {
      // The parser's detail is preferred because the number's text alone does not say what is
      // damaged. Returning here leaves an earlier export in place.
      std::string what = error.detail().empty() ? failureText(error) : error.detail();
      return failed(output, "the list of callers in " + quoted(request.HistoryPath) +
                                " is damaged (" + what + "); it was left as it is");
    }
  }

  const std::string document = request.Format == ExportFormat::Json ? renderListJson(snapshot)
                                                                     : renderListHtml(snapshot);
  // An empty output path means standard output.
  if (request.OutputPath.empty()) {
    output.Standard += document;
    return kCommandSucceeded;
  }
  try {
    files.replaceFile(request.OutputPath, document);
  } catch (const DoorError& error) {
    return failed(output, "cannot write " + quoted(request.OutputPath) + ": " + failureText(error));
  }
  return kCommandSucceeded;
}

int runShow(const ShowRequest& request, FileSystem& files, CommandOutput& output) {
  const std::string& path =
      request.Form == ShowForm::Colour ? request.HistoryPath : request.PlainListPath;
  std::optional<std::string> text;
  try {
    text = readIfPresent(files, path);
  } catch (const DoorError& error) {
    return failed(output, "cannot read " + quoted(path) + ": " + failureText(error));
  }
  if (!text) {
    // A list that does not exist yet is no failure: the note goes to the error stream, standard
    // output stays untouched, and the command succeeds.
    output.Error += "mirvando: no list yet: " + quoted(path) + " does not exist\n";
    return kCommandSucceeded;
  }
  output.Standard += listTextForTerminal(*text, request.Terminal);
  return kCommandSucceeded;
}

}  // namespace mirvando

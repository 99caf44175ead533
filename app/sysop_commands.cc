/*
 * Runs the sysop's export and show commands on the lists that the settings in the door's folder
 * name. Both load the settings first, copy the two list paths into a request and return the status
 * of the command they hand it to.
 */
#include "app/sysop_commands.h"

#include <optional>

#include "app/settings.h"
#include "errors/door_error.h"
#include "platform/file_system.h"

namespace mirvando {

namespace {

// The settings of the door's folder, or nothing after a message.
std::optional<Settings> folderSettings(FileSystem& files, CommandOutput& output) {
  std::string text;
  // Kept apart from the parsing below so the message tells a file that cannot be read from one
  // that cannot be used.
  try {
    text = files.readFile(kSettingsFileName);
  } catch (const DoorError& error) {
    output.Error += std::string("mirvando: cannot read ") + kSettingsFileName + ": " +
                    std::string(errorText(error.number())) + "\n";
    return std::nullopt;
  }
  try {
    // The whole file is checked, so a bad title colour stops an export that needs only the paths.
    return deriveSettings(readSettings(text));
  } catch (const DoorError& error) {
    output.Error += std::string("mirvando: ") + kSettingsFileName + " cannot be used: " +
                    std::string(errorText(error.number())) + "\n";
    return std::nullopt;
  }
}

}  // namespace

int exportFromSettings(ExportFormat format, const std::string& output_path, FileSystem& files,
                       CommandOutput& output) {
  const std::optional<Settings> settings = folderSettings(files, output);
  // The message is already in output.Error.
  if (!settings) {
    return kCommandFailed;
  }
  ExportRequest request;
  request.Format = format;
  request.HistoryPath = settings->HistoryPath;
  request.PlainListPath = settings->PlainListPath;
  request.OutputPath = output_path;
  return runExport(request, files, output);
}

int showFromSettings(ShowForm form, TerminalText terminal, FileSystem& files,
                     CommandOutput& output) {
  const std::optional<Settings> settings = folderSettings(files, output);
  if (!settings) {
    return kCommandFailed;
  }
  ListViewRequest request;
  request.Form = form;
  request.HistoryPath = settings->HistoryPath;
  request.PlainListPath = settings->PlainListPath;
  request.Terminal = terminal;
  return runShow(request, files, output);
}

}  // namespace mirvando

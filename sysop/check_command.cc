/*
 * Walks through a door folder the way a run would and reports what the run would meet there.
 * checkDoorFolder builds one DoorFolderCheck, whose run() reads the settings, then the drop file,
 * then describes the list files, the lock, the error log, the limits, the network, the ports and
 * the caller. Early steps leave their results in shared fields that later steps read, so the order
 * of the calls in run() matters. Findings go to the report writer as failsRun, for what stops a
 * run or part of its work, or as surprise, for what works but not as a sysop may expect.
 */
#include "sysop/check_command.h"

#include <optional>
#include <utility>

#include "sysop/check_limits.h"
#include "sysop/check_network.h"
#include "sysop/check_ports.h"
#include "sysop/check_report.h"
#include "sysop/check_settings.h"
#include "sysop/list_commands.h"
#include "settings/settings.h"
#include "callers/door32_file.h"
#include "callers/drop_file.h"
#include "callers/list_file.h"
#include "errors/door_error.h"
#include "errors/error_log.h"
#include "link/port_setup.h"
#include "platform/file_system.h"
#include "platform/list_lock.h"
#include "inputs/local_screen_choice.h"
#include "platform/set_up_probe.h"
#include "inputs/text_head.h"
#include "text/digits.h"
#include "text/numeric_value.h"

namespace mirvando {
namespace {

// Which of the two list files, for the texts that differ.
enum class ListKind { Colour, Plain };

// Why a list file a run cannot write fails it.
constexpr const char* kListNotWritten =
    "a run cannot write it: the caller is not recorded or not shown the list, and the run ends "
    "with an entry in Mirvando.Err or with exit status 255";

// Holds the state of a single check. run() fills text_ and reading_ first, since dropFilePath()
// and the list file names come from them, then caller_ or, failing that, caller_problem_. The
// explain methods write their lines as they go and leave notes for each other: the colour list's
// fault silences a second complaint about its lock, and a remote caller taken for a local one
// silences a second complaint about the screen.
class DoorFolderCheck {
 public:
  // Only a reference to the system is kept, so it must outlive the check. checkDoorFolder meets
  // this by building and running the object within one call.
  explicit DoorFolderCheck(const CheckSystem& system) : system_(system) {}

  CheckReport run();

 private:
  std::string userText() const;
  std::string exampleSettings() const;
  void checkDoor32UnderAnotherName();
  void checkNotRoot();
  std::optional<std::string> readSettingsFile();
  std::optional<std::string> readDropFileText();
  std::string dropFilePath() const;
  void explainFiles();
  struct ListFileNames {
    bool Colour = false;
    std::string Path;
    std::string Label;  // "colour list"
    std::string Field;  // "line 4 (HistoryPath)"
  };
  ListFileNames listFileNames(ListKind kind) const;
  void explainListFile(ListKind kind);
  std::string listFileShown(const PathState& state) const;
  bool listFileFault(const ListFileNames& list, const PathState& state, const std::string& folder,
                     const PathState& folder_state);
  void explainLock();
  void explainErrorLog();
  void explainCaller();
  std::string screeningOutcome(float level);
  std::string listedOutcome();
  void explainDoor32Values();
  void checkRemoteCallerAsLocal(const std::string& handle);
  std::string localCallOutcome(const char* list);
  DropFileKind dropKind() const;
  std::string folderNote(const std::string& folder, const PathState& state) const;
  std::string colourListRows(const PathState& state);
  std::string replacementFolder(const std::string& path);

  const CheckSystem& system_;
  ReportWriter report_;
  SettingsText text_;
  // Values can be read even when Faults is not empty, as a faulty line leaves its value at a
  // default. Code that draws conclusions from the numbers has to look at Faults first, as run()
  // does before checkListLength.
  SettingsReading reading_;
  // Empty when the settings are incomplete or the drop file could not be read. In the second case
  // caller_problem_ says why, and explainFiles and explainCaller print that text in place of the
  // caller.
  std::optional<CallerFile> caller_;
  std::string drop_text_;  // as read, for the DOOR32.SYS values shown
  std::string caller_problem_;
  // Set by explainListFile for any fault listFileFault finds in the colour list, or for an empty
  // name, not just for a fault of its folder. explainLock reads it to avoid reporting the same
  // cause twice.
  bool colour_folder_failed_ = false;
  bool remote_as_local_ = false;  // a remote caller's DOOR32.SYS read as a local call
  std::optional<std::size_t> rows_now_;  // the rows the colour list holds, once read
};

CheckReport DoorFolderCheck::run() {
  report_.line("mirvando --check in " + system_.probe.currentFolder() +
               " (every relative name is taken from here), as " + userText());
  // Comes before the file checks and does not stop them: the rest of the report is still made as
  // root, with this caveat in it.
  checkNotRoot();
  const std::optional<std::string> settings_text = readSettingsFile();
  // Without settings there are no paths to look at, so only the ports can still be explained, with
  // null for both the settings and the caller. readSettingsFile has already reported the failure.
  if (!settings_text) {
    explainPorts(report_, {system_, nullptr, nullptr});
    return report_.finish();
  }
  text_ = readSettingsText(*settings_text);
  reading_ = readSettingsValues(text_.Lines);
  // A run needs all 16 lines. With a file of 12, the lines that are there are still explained
  // below, but the drop file is not read and the report ends before the files and the caller.
  const bool complete = text_.LinesRead >= static_cast<std::size_t>(kSettingsLineCount);
  if (complete) {
    if (std::optional<std::string> drop_text = readDropFileText()) {
      drop_text_ = std::move(*drop_text);
      // The text is moved into drop_text_ before it is parsed, because explainDoor32Values and
      // localCallOutcome later split the same text again to show its raw lines.
      caller_ = readCallerFile(dropFilePath(), drop_text_, com1VariableIn(system_.environment));
    }
  }
  checkDoor32UnderAnotherName();
  // An empty CallerFile takes the caller's place when none was read, so the settings are explained
  // either way.
  explainSettings(report_, text_, reading_, caller_ ? *caller_ : CallerFile{},
                  exampleSettings());
  if (!complete) {
    explainPorts(report_, {system_, nullptr, nullptr});
    return report_.finish();
  }
  explainFiles();
  // rows_now_ is set by explainFiles, so this has to follow it. It is empty when the colour list
  // could not be counted, and then there is nothing to compare with the list length. Any settings
  // fault also holds the comparison back, since the length may be a default and not what the sysop
  // wrote.
  if (rows_now_ && reading_.Faults.empty()) {
    checkListLength(report_, text_.Lines, reading_.Values, *rows_now_);
  }
  explainLimits(report_, system_, caller_ ? caller_->HandedOverLine : PortLine{});
  explainNetwork(report_, system_, reading_.Values);
  explainPorts(report_, {system_, &reading_.Values, caller_ ? &*caller_ : nullptr});
  explainCaller();
  return report_.finish();
}

// A DOOR32.SYS is known by its name: a copy saved under another one
// ("door32.sys.saved") is read as a DOOR.SYS, and its comm type taken for
// a port word that names no port.
void DoorFolderCheck::checkDoor32UnderAnotherName() {
  // caller_ is tested first because the other two conditions look into it. The case is a file
  // whose name made it a DOOR.SYS while its contents have the shape of a DOOR32.SYS.
  if (!caller_ || caller_->Kind != DropFileKind::DoorSys || !looksLikeDoor32(caller_->Drop)) {
    return;
  }
  const std::string path = dropFilePath();
  report_.failsRun("the drop file " + quoted(path) +
                       " holds a DOOR32.SYS (a comm type in line 1), but is read as a DOOR.SYS: "
                       "its name is not DOOR32.SYS",
                   "a run takes its line 1 for DOOR.SYS's port word, which names no port: "
                   "error 5 in Mirvando.Err, and the caller sees nothing",
                   "keep the name DOOR32.SYS (in any case) for the drop file and for a copy of "
                   "it: mkdir -p saved && cp door32.sys saved/, then mirvando --check "
                   "--dropfile saved/door32.sys");
}

// The example settings installed with the door, in full.
std::string DoorFolderCheck::exampleSettings() const {
  return system_.ExamplesFolder + "/" + kSettingsFileName;
}

// "user bbs (uid 1000)".
std::string DoorFolderCheck::userText() const {
  const CheckingUser user = system_.probe.checkingUser();
  // The number as text serves both the comparison and the output: user \"bbs\" with id 1000 gives
  // \"user bbs (uid 1000)\", while a name equal to \"1000\" gives just \"uid 1000\" and not the
  // number twice.
  const std::string id = std::to_string(user.Id);
  // A user the password database does not name is known by the number.
  return user.Name == id ? "uid " + id : "user " + user.Name + " (uid " + id + ")";
}

// Root may read and write every file: a check run with sudo passes what the
// BBS's own user is refused.
void DoorFolderCheck::checkNotRoot() {
  // Reported as a surprise and not as a failure: nothing is wrong with the folder, but the
  // permission results that follow hold for root and may differ for the BBS's user.
  if (!system_.probe.checkingUser().Root) {
    return;
  }
  report_.surprise("this check runs as root, who passes every permission check",
                   "the BBS runs the door as its own user, who may be refused a file or "
                   "folder root may write (a list folder of root's with mode 0755)",
                   "check as the user the BBS runs the door as (here called bbs), with the "
                   "door entry's variables: sudo -u bbs mirvando --check, or sudo -u bbs env "
                   "MIRVANDO_COM1=stdio mirvando --check");
}

// Returns the text, or nothing once the reason has been reported, so the caller only has to stop.
// The good path returns from inside the try; every other path sets problem and falls through to
// the one failsRun at the end. A file that is too short is not a problem here: run() finds that
// out from LinesRead.
std::optional<std::string> DoorFolderCheck::readSettingsFile() {
  const PathState state = system_.probe.pathState(kSettingsFileName);
  const std::string why = "every run shows the settings message and records nothing";
  std::string problem;
  if (state.Kind == PathKind::Missing) {
    problem = "there is no Mirvando.cfg in this folder";
  } else if (state.Kind != PathKind::File) {
    problem = "Mirvando.cfg is " + describePath(state);
  } else if (!state.Readable) {
    problem = "Mirvando.cfg cannot be read";
  } else {
    try {
      // Reads by the same line rules readSettingsText later splits with, so the text taken here
      // and the lines made from it agree on where the file ends.
      return readTextHead(system_.files, kSettingsFileName, kSettingsLineRules);
    } catch (const DoorError& error) {
      problem = "Mirvando.cfg cannot be read (" + reasonText(error) + ")";
    }
  }
  report_.failsRun(problem, why,
                   "run the check, like the door, in the door's folder, and put Mirvando.cfg "
                   "there (start from a copy of the commented example " + exampleSettings() +
                       ")");
  return std::nullopt;
}

// The drop file a run with the same command line reads.
std::string DoorFolderCheck::dropFilePath() const {
  return system_.DropFilePath.value_or(reading_.Values.DropFilePath);
}

// Returns the text, or nothing after storing the reason in caller_problem_ and reporting it. The
// stored text is worded to stand alone, because the file section and the caller section both print
// it again later.
std::optional<std::string> DoorFolderCheck::readDropFileText() {
  const std::string path = dropFilePath();
  // The screen is chosen from the environment only to word the consequence: with no device the
  // message would reach the system log alone, and the report says why there is no screen.
  const LocalScreenChoice screen = chooseLocalScreen(system_.environment);
  const std::string where =
      screen.Device.empty()
          ? "in the system log (there is no sysop's screen: " + screen.Reason + ")"
          : "on the sysop's screen (and in the system log)";
  const std::string why =
      "a run writes \"MIRVANDO reports it Cannot find " + path + "\" " + where +
      " and records nothing";
  const PathState state = system_.probe.pathState(path);
  if (path.empty()) {
    caller_problem_ = "line 2 (DropFilePath) is empty";
  } else if (state.Kind == PathKind::Missing) {
    caller_problem_ = "the drop file " + quoted(path) + " is missing";
  } else if (state.Kind != PathKind::File) {
    caller_problem_ = "the drop file " + quoted(path) + " is " + describePath(state);
  } else if (!state.Readable) {
    caller_problem_ = "the drop file " + quoted(path) + " cannot be read";
  } else {
    try {
      // The line rules depend on the file's name, as the kind of drop file does, so the path is
      // passed and not just the contents.
      return readTextHead(system_.files, path, dropFileLineRulesFor(path));
    } catch (const DoorError& error) {
      caller_problem_ =
          "the drop file " + quoted(path) + " cannot be read (" + reasonText(error) + ")";
    }
  }
  // A copy keeps the drop file's name: a DOOR32.SYS under another name would
  // be read as a DOOR.SYS.
  const std::string saving =
      isDoor32FileName(path)
          ? "(mkdir -p saved && cp door32.sys saved/), then check with mirvando --check "
            "--dropfile saved/door32.sys"
          : "(mkdir -p saved && cp DOOR.SYS saved/), then check with mirvando --check "
            "--dropfile saved/DOOR.SYS";
  report_.failsRun(caller_problem_, why,
                   "line 2 (or --dropfile) names the drop file the BBS writes for each call, a "
                   "DOOR.SYS, or a DOOR32.SYS by that name (absolute, or relative to this "
                   "folder; for a node, that node's own); the BBS writes it only for a call, so "
                   "check with the drop file of a real call in place. A BBS that deletes it "
                   "after each call (ENiGMA does) needs a saved copy: have the door's wrapper "
                   "script copy it " +
                       saving + ", or put the copy back where line 2 says");
  return std::nullopt;
}

// Gives one of three endings: can be written, cannot be written, or, when the path is no folder at
// all, what stands there instead. Writability is mentioned only for a real folder.
std::string DoorFolderCheck::folderNote(const std::string& folder, const PathState& state) const {
  return "folder " + quoted(folder) + " " +
         (state.Kind == PathKind::Folder
              ? (state.Writable ? std::string("can be written") : std::string("cannot be written"))
              : describePath(state));
}

// The order of the calls counts. The colour list comes before the lock, because explainLock stays
// silent about a refused lock when the colour list already has a fault, and explainListFile for
// the colour list also counts the rows run() needs afterwards.
void DoorFolderCheck::explainFiles() {
  report_.heading("Files a run uses, as " + userText() + " running this check:");
  const std::string drop_path = dropFilePath();
  const std::string given = system_.DropFilePath ? " (--dropfile)" : "";
  const std::string read_as =
      caller_ && caller_->Kind == DropFileKind::Door32Sys ? ", read as DOOR32.SYS (its name)" : "";
  report_.line("  drop file    " + quoted(drop_path) + given + ": " +
               (caller_ ? "a file" + read_as + ", can be read (a run only reads it)"
                        : caller_problem_));
  explainListFile(ListKind::Colour);
  explainListFile(ListKind::Plain);
  explainLock();
  explainErrorLog();
}

// The names of one list file, as the report gives them.
DoorFolderCheck::ListFileNames DoorFolderCheck::listFileNames(ListKind kind) const {
  const bool colour = kind == ListKind::Colour;
  const int line = colour ? settings_line::kHistoryPathLine : settings_line::kPlainListPathLine;
  return {colour, colour ? reading_.Values.HistoryPath : reading_.Values.PlainListPath,
          colour ? "colour list" : "plain list",
          "line " + std::to_string(line) + " (" + std::string(settingsFieldName(line)) + ")"};
}

// Prints the status line of one list file and then reports at most one fault from listFileFault.
// An empty name is dealt with first, as there is neither a folder nor a file to look at.
void DoorFolderCheck::explainListFile(ListKind kind) {
  const ListFileNames list = listFileNames(kind);
  bool fails = false;
  if (list.Path.empty()) {
    report_.line("  " + list.Label + "  (no name)");
    report_.failsRun(list.Field + " is empty", kListNotWritten,
                     "name the " + list.Label + " file in " + list.Field);
    fails = true;
  } else {
    // The folder looked at is the one the links lead to, not the one the link lies in, since that
    // is where the file is replaced. A writable folder around the link would say nothing about the
    // target's.
    const std::string folder = replacementFolder(list.Path);
    const PathState folder_state = system_.probe.pathState(folder);
    const PathState state = system_.probe.pathState(list.Path);
    std::string shown = listFileShown(state);
    if (list.Colour) {
      // Besides adding to the text, this call sets rows_now_, so it must stay even if the wording
      // changes.
      shown += colourListRows(state);
    }
    std::string column = list.Label;
    // \"colour list\" has 11 characters and \"plain list\" 10, so the second gains one blank. With
    // the two blanks added below, the path starts 13 characters after the label does, as it does
    // after \"drop file\" and its four blanks.
    column.resize(11, ' ');  // both list lines line up with the others
    report_.line("  " + column + "  " + quoted(list.Path) + ": " + shown + "; " +
                 folderNote(folder, folder_state));
    fails = listFileFault(list, state, folder, folder_state);
  }
  // Once set, the flag stays set, and only a fault of the colour list sets it. The plain list is
  // examined afterwards and leaves it alone.
  colour_folder_failed_ = colour_folder_failed_ || (fails && list.Colour);
}

// How a list file stands, before a run has made it.
std::string DoorFolderCheck::listFileShown(const PathState& state) const {
  // The target is not empty when the path is a link to nothing. Such a path also counts as
  // missing, but the report shows where the link leads, as the promise that the first run makes
  // the file would hide a mistyped target.
  const std::string& link = state.DanglingLinkTarget;
  if (state.Kind != PathKind::Missing) {
    return describePath(state);
  }
  return link.empty() ? std::string("missing, the first run makes it")
                      : "a symbolic link to " + quoted(link) + ", which does not exist";
}

// Names what keeps a run from reading and replacing the list file; whether
// there was anything.
bool DoorFolderCheck::listFileFault(const ListFileNames& list, const PathState& state,
                                    const std::string& folder, const PathState& folder_state) {
  // The tests run from the outside in, and the first that matches is the only one reported: a
  // device, then the folder, then the file itself, then its temporary file. A fault further in may
  // just follow from one further out, so the sysop is shown the cause to mend first.
  const std::string& path = list.Path;
  const std::string& link = state.DanglingLinkTarget;
  const std::string why = kListNotWritten;
  if (state.Kind == PathKind::Device) {
    // A device (/dev/null switches a list off) is written in place; its
    // folder does not matter.
    if (state.Writable) {
      // Ends the matter for a writable device, with no look at the folder or at a temporary file,
      // because a device is not replaced.
      return false;
    }
    report_.failsRun("the " + list.Label + " " + quoted(path) + " " + pathAccessText(state), why,
                     "let the user the BBS runs the door as write " + quoted(path));
  } else if (folder_state.Kind != PathKind::Folder && !link.empty()) {
    // The settings line names the link as meant; where it leads is at fault.
    report_.failsRun("the " + list.Label + " " + quoted(path) + " is a symbolic link to " +
                         quoted(link) + ", whose folder " + quoted(folder) +
                         (folder_state.Kind == PathKind::Missing ? " does not exist"
                                                                        : " is not a folder"),
                     why,
                     "make the folder " + quoted(folder) + ", or point the link at the list's "
                     "place (ln -sfn TARGET " + quoted(path) + "), or put the list file itself "
                     "in the link's place");
  } else if (folder_state.Kind != PathKind::Folder) {
    report_.failsRun("the folder " + quoted(folder) + " of the " + list.Label + " " +
                         (folder_state.Kind == PathKind::Missing ? "does not exist"
                                                                        : "is not a folder"),
                     why, "make the folder " + quoted(folder) + ", or correct " + list.Field);
  } else if (!folder_state.Writable) {
    // A file that is itself writable does not help here: the list is replaced through its folder,
    // so the folder's own permission decides.
    report_.failsRun("the folder " + quoted(folder) + " of the " + list.Label +
                         " cannot be written",
                     why + " (a run makes and replaces its list files in their folder)",
                     "let the user the BBS runs the door as write in " + quoted(folder) +
                         " (chown or chmod), or name a folder it may write in " + list.Field);
  } else if (state.Kind == PathKind::Folder || state.Kind == PathKind::Other) {
    report_.failsRun(list.Field + " " + quoted(path) + " is " + describePath(state), why,
                     "name a file in " + list.Field);
  } else if (state.Kind != PathKind::Missing && (!state.Readable || !state.Writable)) {
    // A missing file is left out of this test, since the first run makes it. Both rights are
    // demanded of an existing one, and the reason given differs: the colour list is read back at
    // every call, while the plain list is rewritten and shown.
    report_.failsRun("the " + list.Label + " " + quoted(path) + " " + pathAccessText(state),
                     list.Colour ? "a run reads the colour list back at every call and rewrites it"
                                 : "a run rewrites the plain list and shows it to NG callers",
                     "let the user the BBS runs the door as read and write " + quoted(path));
  } else if (const std::string stale = system_.files.temporaryFileProblem(path); !stale.empty()) {
    // A run killed while writing the list, as another user, left it.
    report_.failsRun(
        "the " + list.Label + " cannot be written through its temporary file: " + stale, why,
        "remove the temporary file (as its owner or as root); the next run makes a new one");
  } else {
    // Reached when none of the tests matched, which includes a file that is still missing from a
    // folder that can be written.
    return false;
  }
  return true;
}

// The folder a run replaces the file in, in full: that of the file its links
// lead to, as the file system finds it.
std::string DoorFolderCheck::replacementFolder(const std::string& path) {
  // Starts as the path itself, so that when following the links throws, the folder of the
  // unresolved path is used and the check goes on.
  std::string target = path;
  try {
    target = system_.files.replacedFileFor(path);
  } catch (const DoorError&) {
    // A link that cannot be followed: the path's own folder is looked at,
    // and the run's failure is named where the file itself is.
  }
  return system_.probe.fullPath(folderOf(target));
}

// ", 39 callers listed" for the colour list a run reads back, counted as a
// run reads it; nothing when it cannot be read.
std::string DoorFolderCheck::colourListRows(const PathState& state) {
  if (state.Kind == PathKind::Missing) {
    // Zero is not the same as empty: a missing list is known to hold no rows, so the list length
    // can still be checked against it. An unreadable or damaged list leaves rows_now_ empty, and
    // that check is skipped.
    rows_now_ = 0;
    return {};
  }
  if (state.Kind != PathKind::File || !state.Readable) {
    return {};
  }
  try {
    const std::string text = system_.files.readFile(reading_.Values.HistoryPath);
    // Damage is looked for before any row is read. It is reported here and not by listFileFault,
    // so it does not set colour_folder_failed_, and a refused lock is still named as a fault of
    // its own.
    if (const std::optional<std::string> damage = listDamage(text)) {
      // The same answer as --show and --export give.
      report_.failsRun(
          "the colour list " + quoted(reading_.Values.HistoryPath) + " is damaged (" + *damage +
              ")",
          "the next call cannot read its rows back: it replaces both list files with a list "
          "of its caller alone, and the callers listed now are lost",
          "put back a copy of the list from a backup, or remove both list files to start a "
          "new list (mirvando --show colour shows what it holds)");
      return ", damaged (" + *damage + ")";
    }
    History history;
    readAllHistoryRows(text, history);
    // Assigned only after all rows were read, so an error part of the way through leaves no
    // partial count behind.
    rows_now_ = history.Rows.size();
  } catch (const DoorError& error) {
    return ", its rows cannot be read back (" + detailOrReasonText(error) + ")";
  }
  // rows_now_ is sure to hold a value here, as the damaged and the failed reading have both
  // returned. One row reads \", 1 caller listed\", any other count takes the plural.
  return ", " + std::to_string(*rows_now_) + (*rows_now_ == 1 ? " caller" : " callers") +
         " listed";
}

// Needs the colour list's path and the flag explainListFile left, so it runs after both lists.
// Without a path there is no lock to speak of, and the empty name has already been reported.
void DoorFolderCheck::explainLock() {
  if (reading_.Values.HistoryPath.empty()) {
    return;
  }
  // The lock code the run uses tells how the lock stands, by its own rules.
  const LockStanding standing = system_.locks.standing(reading_.Values.HistoryPath);
  const std::string& path = standing.LockPath;
  const std::string folder = folderOf(path);
  const std::string reason = standing.Reason.empty() ? "" : " (" + standing.Reason + ")";
  report_.line("  list lock    " + quoted(path) + ": " + standing.Shown + reason);
  switch (standing.Kind) {
    case LockStandingKind::Usable:
    case LockStandingKind::CannotMake:  // the list's own failure is named above
      break;
    case LockStandingKind::NoLocks:
      report_.surprise("the file system of " + quoted(folder) + " takes no locks",
                       "runs go on without the list lock, so when two nodes record a caller at "
                       "the same moment one of the two rows can be lost",
                       "keep the list files on a file system with locks (NFS with its lock "
                       "service, a local disk)");
      break;
    case LockStandingKind::Refused:
      // A colour list that cannot be used, for instance because its folder is not writable, may
      // well be why the lock is refused too. The refusal is then only shown in the status line,
      // and not reported as a second failure.
      if (!colour_folder_failed_) {
        report_.failsRun("the list lock " + quoted(path) + " cannot be taken" + reason,
                         "a run logs error 70 in Mirvando.Err and records nobody",
                         "let the user the BBS runs the door as write in " + quoted(folder) +
                             " and the lock file, or remove whatever is in its place");
      }
      break;
  }
}

// A missing log is usable if the current folder can be written, since it is made at the first
// error; an existing one must be a file that can be written. Trouble here is a surprise and not a
// failure, because a run that logs nothing never notices it.
void DoorFolderCheck::explainErrorLog() {
  const PathState state = system_.probe.pathState(kErrorLogFileName);
  const PathState folder = system_.probe.pathState(".");
  bool usable = true;
  std::string shown;
  if (state.Kind == PathKind::Missing) {
    usable = folder.Writable;
    shown = usable ? "missing, made at the first error logged" : "missing, and cannot be made";
  } else {
    usable = state.Kind == PathKind::File && state.Writable;
    shown = describePath(state);
  }
  report_.line("  error log    " + quoted(kErrorLogFileName) + ": " + shown);
  if (!usable) {
    report_.surprise("Mirvando.Err cannot be written",
                     "an error that should be logged there ends the run with exit status 255 "
                     "instead (the system log still gets it)",
                     "let the user the BBS runs the door as write Mirvando.Err in this folder");
  }
}

DropFileKind DoorFolderCheck::dropKind() const {
  // DOOR.SYS is the answer when there is no caller. The methods that ask for the kind are reached
  // through explainCaller, which returns early in that case.
  return caller_ ? caller_->Kind : DropFileKind::DoorSys;
}

// The values of a DOOR32.SYS the run takes, as the file holds them, and the
// caller's line it names.
void DoorFolderCheck::explainDoor32Values() {
  using namespace door32_line;
  const DropFile values = readDropFile(drop_text_);  // its lines, split as the run splits them
  // Shows one value as label, quoted text and line number, so the sysop can find it in the file:
  // the comm type is followed by (1), the comm handle by (2).
  const auto value = [&values](const char* label, int line) {
    return std::string(label) + " " + quoted(values.line(line)) + " (" + std::to_string(line) +
           ")";
  };
  report_.line("  DOOR32.SYS: " + value("comm type", kCommType) + ", " +
               value("comm handle", kCommHandle) + ", " + value("baud rate", kBaudRate) + ", " +
               value("node", kNode));
  report_.line("  " + value("real name", kRealName) + ", " + value("alias", kHandle) + ", " +
               value("level", kSecurityLevel) + ", " + value("emulation", kEmulation));
  // Follows the order of precedence: a line handed over by the file, then the one MIRVANDO_COM1
  // names, and only when neither applies a local call. That last case alone can be a remote caller
  // in disguise, so only there is the handle examined.
  if (caller_->HandedOverLine.Kind != LineKind::Unset) {
    report_.line("  caller's line " + caller_->HandedOverLine.Value +
                 " (DOOR32.SYS lines 1 and 2, as MIRVANDO_COM1 is not set)");
  } else if (com1VariableIn(system_.environment) == Com1Variable::Set) {
    report_.line("  caller's line: the one MIRVANDO_COM1 names, which wins over DOOR32.SYS "
                 "lines 1 and 2");
  } else {
    report_.line("  comm type " + quoted(values.line(kCommType)) +
                 ": a local call, on the sysop's screen alone (MIRVANDO_COM1 is not set)");
    checkRemoteCallerAsLocal(values.line(kCommHandle));
  }
}

// A local call at the sysop's keyboard has comm handle 0. A board that
// writes comm type 0 for every caller of a native door hands the caller
// over all the same: a socket in line 2 (WWIV on Linux), or -1 with the
// caller on the door's standard input and output (Synchronet's standard
// I/O). A run takes either for a local call, and the caller sees nothing.
void DoorFolderCheck::checkRemoteCallerAsLocal(const std::string& handle) {
  // Handle \"0\" and any text that is neither \"-1\" nor digits return here and stay a local call.
  // \"-1\" goes on as standard input and output, and \"5\" goes on as a socket; each gets its own
  // advice below.
  if (handle != "-1" && (!isDigits(handle) || handle == "0")) {
    return;
  }
  // Must be set before screeningOutcome runs, as explainCaller sees to, so that localCallOutcome
  // does not report the same caller a second time for want of a screen.
  remote_as_local_ = true;
  const std::string kind = handle == "-1" ? "-1 (the caller on the door's standard input and "
                                            "output)"
                                          : quoted(handle) + " (a socket)";
  report_.failsRun("DOOR32.SYS says comm type 0, a local call, with comm handle " + kind +
                       " in line 2, and MIRVANDO_COM1 is not set",
                   "a run takes it for a local call: the list goes to the sysop's screen "
                   "alone, or nowhere, and the caller, though recorded, sees nothing",
                   handle == "-1"
                       ? "set MIRVANDO_COM1=stdio in the door's wrapper, then check with the "
                         "same environment"
                       : "set MIRVANDO_COM1=telnet:N in the door's wrapper, with N the socket "
                         "the board passes (WWIV: %H), then check with the same environment");
}

void DoorFolderCheck::explainCaller() {
  report_.heading("The caller in the drop file:");
  if (!caller_) {
    report_.line("  none: " + caller_problem_);
    return;
  }
  if (caller_->Kind == DropFileKind::Door32Sys) {
    explainDoor32Values();
  }
  using namespace drop_line;
  const DropFile& drop = caller_->Drop;
  report_.line("  name " + quoted(drop.line(kNameLine)) + ", from " +
               quoted(drop.line(kFromLine)));
  // Stays 0 when the level line raises an error, so the report then shows 0. screeningOutcome uses
  // this value only to explain an exemption; the screening itself works from the drop file.
  float level = 0.0f;
  try {
    level = numericValue(drop.line(kLevelLine));
  } catch (const DoorError&) {
  }
  report_.line("  level " + quoted(drop.line(kLevelLine)) + " (reads as " + numberText(level) +
               "), graphics word " + quoted(drop.line(kGraphicsLine)) + ", port word " +
               quoted(drop.line(kPortWordLine)) + ", speed " + quoted(drop.line(kSpeedLine)) +
               (reading_.Values.UseLockedSpeed || caller_->PortAtLockedSpeed
                    ? ", locked speed " + quoted(drop.line(kLockedSpeedLine))
                    : ""));
  report_.line("  " + screeningOutcome(level));
}

// How the caller is screened and what a run then does, as the check's last
// line says it.
std::string DoorFolderCheck::screeningOutcome(float level) {
  const DropFile& drop = caller_->Drop;
  const LevelReading exempt = readLevels(reading_.Values.ExemptLevelText);
  const LevelReading quiet = readLevels(reading_.Values.QuietLevelText);
  // Decided by screenCaller from the two level lists, and not worked out again here. Exempt and
  // quiet callers are settled on the spot; a listed one goes on to listedOutcome, which looks at
  // what is shown.
  switch (screenCaller(drop, exempt.Levels, quiet.Levels)) {
    case Screening::Exempt:
      if (level == 0.0f && exempt.Taken < exempt.Levels.size()) {
        report_.surprise("the caller's level reads as 0, and so the caller is exempt",
                         "an unfilled slot of the exempt list (line 5) holds 0, so every caller "
                         "whose level line is 0, empty or not a number is never recorded",
                         "have the BBS write the security level in " +
                             dropLineName(dropKind(), drop_line::kLevelLine));
      }
      return "exempt (line 5): not recorded, shown nothing; the run ends at once";
    case Screening::Quiet:
      return "quiet (line 16): recorded, but not shown the list";
    case Screening::Listed:
      break;
  }
  return listedOutcome();
}

// What a run shows a listed caller: the list the graphics word picks, on the
// caller's line or, for a local call, on the sysop's screen.
std::string DoorFolderCheck::listedOutcome() {
  const DropFile& drop = caller_->Drop;
  if (!reading_.Values.ShowToCaller) {
    return "listed: recorded; line 13 shows no list";
  }
  // The decision rests on GraphicsMode, compared exactly, while the warning below quotes the line
  // as it stands in the file. Anything but these two values means the caller is recorded and shown
  // nothing.
  if (drop.GraphicsMode == "GR" || drop.GraphicsMode == "NG") {
    const char* list = drop.GraphicsMode == "GR" ? "colour" : "plain";
    return drop.line(drop_line::kPortWordLine) == kLocalPortWord
               ? localCallOutcome(list)
               : std::string("listed: recorded, and shown the ") + list + " list";
  }
  report_.surprise(
      "the graphics word in " + dropLineName(dropKind(), drop_line::kGraphicsLine) + ", " +
          quoted(drop.line(drop_line::kGraphicsLine)) + ", is neither GR, NG nor 7E",
      "the caller is recorded but never shown the list",
      "have the BBS write GR (colour), NG (plain) or 7E in line 20, in capitals and "
      "without blanks");
  return "listed: recorded, but shown no list";
}

// A local call shows the list on the sysop's screen only, the one the local
// terminal would open.
std::string DoorFolderCheck::localCallOutcome(const char* list) {
  // Three tests follow, each made only if the one before it passed: a screen was chosen, its path
  // is usable as one, and it really opens. The first to fail supplies problem, and an empty
  // problem means the list will be seen.
  const LocalScreenChoice screen = chooseLocalScreen(system_.environment);
  std::string problem;
  if (screen.Device.empty()) {
    problem = "there is no local screen (" + screen.Reason + ")";
  } else if (const PathState state = system_.probe.pathState(screen.Device);
             !usableLocalScreen(state)) {
    problem = "the local screen " + quoted(screen.Device) + " (" + screen.Reason + ") is " +
              describePath(state);
  } else if (const std::string opening = system_.probe.terminalOpenProblem(screen.Device);
             !opening.empty()) {
    problem = "the local screen " + quoted(screen.Device) + " (" + screen.Reason +
              ") does not open (" + opening + ")";
  }
  if (problem.empty()) {
    return std::string("listed: recorded, and shown the ") + list +
           " list on the sysop's screen (a local call)";
  }
  // The outcome is still stated, but without another failsRun: the mend for this caller is to set
  // MIRVANDO_COM1, and advice about the sysop's terminal would lead away from it.
  if (remote_as_local_) {
    // The remote caller's DOOR32.SYS read as a local call is named above.
    return std::string("listed: recorded, but nobody sees the ") + list + " list: " + problem;
  }
  const bool door32 = dropKind() == DropFileKind::Door32Sys;
  const std::string remote_fix =
      door32 ? "for a remote caller (a board that writes comm type 0 for every caller), set "
               "MIRVANDO_COM1 to the caller's line: stdio, or telnet:N with the descriptor of "
               "DOOR32.SYS line 2"
             : "for a caller on the door's standard input and output, have the BBS write COM1: "
               "in DOOR.SYS line 1";
  const std::string local_word =
      door32 ? "comm type " + quoted(readDropFile(drop_text_).line(door32_line::kCommType))
             : std::string("COM0:");
  report_.failsRun("a local call (" + local_word + " in " +
                       dropLineName(dropKind(), drop_line::kPortWordLine) +
                       "), and " + problem,
                   "a local call shows the list on the sysop's screen alone, so nobody sees "
                   "it (the caller is still recorded)",
                   local_word + " is for a caller at the sysop's own keyboard: " +
                       remote_fix +
                       "; for a local call, run the door on the sysop's terminal without "
                       "MIRVANDO_COMn=stdio, fd:N or telnet:N, and MIRVANDO_LOCAL unset or naming that "
                       "terminal");
  return std::string("listed: recorded, but nobody sees the ") + list + " list: " + problem;
}

}  // namespace

// Each call starts with a fresh object, so no flag, count or caller carries over from one check to
// the next.
CheckReport checkDoorFolder(const CheckSystem& system) {
  DoorFolderCheck check(system);
  return check.run();
}

}  // namespace mirvando

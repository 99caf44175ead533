#include "app/run_door.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/command_interpreter.h"
#include "app/error_log_file.h"
#include "app/network_steps.h"
#include "settings/settings.h"
#include "callers/caller_record.h"
#include "callers/door32_file.h"
#include "callers/drop_file.h"
#include "callers/list_file.h"
#include "errors/error_log.h"
#include "errors/error_trap.h"
#include "link/door_link.h"
#include "inputs/caller_charset.h"
#include "inputs/network_variables.h"
#include "inputs/seconds_variable.h"
#include "inputs/text_head.h"
#include "platform/platform.h"
#include "text/numeric_value.h"
#include "screen/colour_codes.h"
#include "screen/list_screen.h"
#include "display/list_display.h"

namespace mirvando {
namespace {

// The run state of one call and the steps of the run in their fixed order.
// Every way out of the run ends in one of the run-ending exceptions or in an
// untrapped DoorError, all caught in `execute`.
class DoorRun {
 public:
  DoorRun(Platform& platform, const RunOptions& options)
      : platform_(platform),
        options_(options),
        trap_([this](Handler handler, const TrappedError& error) { dispatch(handler, error); }),
        link_(platform.ports, platform.terminal, platform.files, trap_,
              LinkHandlers{[this] { trap_.armHandler(Handler::PortDefinitionHandler); },
                           [this] { trap_.armHandler(Handler::ErrorLogHandler); }}),
        display_(link_, platform.files, trap_) {}

  int execute();

 private:
  void steps();
  DropFile readCallerFile(const std::string& path);
  CallerCharset callerCharset();
  void recordCaller();
  ShowRequest showRequest() const;
  void readOldList();
  void takeListLock();
  int lockWaitMilliseconds() const;
  bool colourPassShowsList() const;
  void plainPass();
  void composePass(ListPass pass);
  void writeAndShowPass(ListPass pass);
  void readNetworkSetup();
  void postCallOnce();
  void networkList();
  void showNetworkList();
  void endSession();
  void closeRun();
  [[noreturn]] void finishRun();
  int untrapped(ErrorNumber number, const std::string& detail);
  void tellSystemLog(const TrappedError& error, std::string_view outcome);

  void dispatch(Handler handler, const TrappedError& error);
  [[noreturn]] void settingsHandler(const TrappedError& error);
  [[noreturn]] void dropFileHandler(const TrappedError& error);
  void historyHandler(const TrappedError& error);
  [[noreturn]] void errorLogHandler(const TrappedError& error);
  [[noreturn]] void portDefinitionHandler(const TrappedError& error);

  Platform& platform_;
  const RunOptions& options_;
  ErrorTrap trap_;
  DoorLink link_;
  ListDisplay display_;

  std::string BbsName = kDefaultBbsName;
  Settings settings_;
  int list_length_ = 1;
  LevelList exempt_levels_{};
  LevelList quiet_levels_{};
  DropFile drop_file_;
  // Where a DOOR32.SYS says the caller is, for when MIRVANDO_COM1 does not.
  PortLine handed_over_line_;
  // A DOOR32.SYS gives one baud rate for both speeds and puts a speed the
  // port takes in the locked speed's place: the port always opens at that.
  bool port_at_locked_speed_ = false;
  CallerCharset charset_ = CallerCharset::CodePage437;
  CallerRecord record_;
  History history_;
  int row_intensity_ = 1;
  int row_colour_ = 35;
  // The list file of the pass, a part at a time as it is written.
  std::optional<ListFileParts> pass_parts_;
  ShowRequest show_request_;
  // One writer at a time over the list files: held from the reading back to
  // the end of the writing, never while a caller reads a page.
  std::unique_ptr<ListLock> list_lock_;
  bool lock_let_go_ = false;
  // The rows of the colour list as it stood when the plain pass began, when
  // another node may have written it since this run did.
  std::optional<History> plain_history_;
  // The colour list as this run left it when it let the lock go.
  std::optional<FileStamp> colour_written_;
  // The board's part in a network's last-callers echo; none unless an area is named.
  NetworkSetup network_;
  // The caller is in the board's own list (the colour list is written), and
  // so goes out to the network once.
  bool recorded_ = false;
  bool posted_ = false;
};

int DoorRun::execute() {
  try {
    try {
      trap_.guard([this] { steps(); });
      endSession();
    } catch (const SessionEnds&) {
      endSession();
    }
  } catch (const RunEnds& end) {
    return end.ExitStatus;
  } catch (const DoorError& error) {
    return untrapped(error.number(), error.detail());
  } catch (const std::bad_alloc&) {
    return untrapped(ErrorNumber::OutOfMemory, {});
  } catch (const std::length_error& error) {
    return untrapped(ErrorNumber::OutOfStringSpace, error.what());
  } catch (const std::exception& error) {
    return untrapped(ErrorNumber::IllegalFunctionCall, error.what());
  }
  return 0;
}

void DoorRun::steps() {
  trap_.setSectionNumber(section::kStartUp);
  startCommandInterpreter(platform_.environment, platform_.spawner);

  trap_.setSectionNumber(section::kSettings);
  trap_.armHandler(Handler::SettingsHandler);
  // Only the lines a run uses are read, whatever lies beyond them.
  settings_ = deriveSettings(
      readSettings(readTextHead(platform_.files, kSettingsFileName, kSettingsLineRules)));
  if (options_.DropFilePath) {
    settings_.DropFilePath = *options_.DropFilePath;
  }
  BbsName = bbsNameFrom(settings_.BbsNameLine, BbsName);
  list_length_ = usableListLength(settings_.ListLength);
  if (settings_.ListLength < 1) {
    // A typo ("forty") reads as 0: the list keeps this caller alone, and
    // every earlier row goes. The sysop learns of it where the run's
    // messages go.
    platform_.log.note("settings line 6 (ListLength) reads as " + numberText(settings_.ListLength) +
                       ", below 1: the list keeps 1 caller, this one, and drops the rows before");
  }
  readNetworkSetup();

  trap_.armHandler(Handler::LevelListHandler);
  trap_.guard([this] { parseLevelList(settings_.ExemptLevelText, exempt_levels_); });
  trap_.armHandler(Handler::LevelListHandler);
  trap_.guard([this] { parseLevelList(settings_.QuietLevelText, quiet_levels_); });

  trap_.setSectionNumber(section::kCaller);
  trap_.armHandler(Handler::DropFileHandler);
  drop_file_ = readCallerFile(settings_.DropFilePath);
  takeNameAndFrom(drop_file_, record_);
  const Screening screening = screenCaller(drop_file_, exempt_levels_, quiet_levels_);
  if (screening == Screening::Exempt) {
    drop_file_.QuietCaller = true;
    throw SessionEnds{};
  }
  drop_file_.QuietCaller = screening == Screening::Quiet;
  charset_ = callerCharset();
  show_request_ = showRequest();
  recordCaller();

  readOldList();
  writeAndShowPass(ListPass::Colour);
  if (display_.StopFlag) {
    return;
  }
  // The clearing that ends the colour display reaches the caller now, not
  // after the plain pass has taken the lock and written its file.
  link_.flushModem();
  plainPass();
  networkList();
}

// A DOOR32.SYS is known by its name; its values stand in the DOOR.SYS lines
// the run uses. When it names the caller's line and MIRVANDO_COM1 does not,
// the sysop's default screen steps aside, as for MIRVANDO_COM1=stdio: it may
// be the caller's own terminal.
DropFile DoorRun::readCallerFile(const std::string& path) {
  // Only the lines a run uses are read, whatever lies beyond them.
  const std::string text = readTextHead(platform_.files, path, dropFileLineRulesFor(path));
  CallerFile file =
      mirvando::readCallerFile(path, text, com1VariableIn(platform_.environment));
  port_at_locked_speed_ = file.PortAtLockedSpeed;
  if (file.HandedOverLine.Kind != LineKind::Unset) {
    handed_over_line_ = file.HandedOverLine;
    platform_.terminal.callerLineHandedOver();
  }
  return std::move(file.Drop);
}

CallerCharset DoorRun::callerCharset() {
  const CallerCharsetSetting setting = readCallerCharset(platform_.environment);
  if (!setting.Valid) {
    platform_.log.note(std::string(kCallerCharsetVariable) + "=\"" + setting.Value +
                       "\" is none of cp437, utf-8, us-ascii; sending code page 437 to the caller");
  }
  return setting.Charset;
}

void DoorRun::recordCaller() {
  buildCallerRecord(drop_file_, {settings_.ColumnAChoice, settings_.ColumnBChoice},
                    platform_.clock.now(), record_);
  platform_.terminal.clear();
  soundArrivalAlert(settings_.AlertCount, platform_.speaker);
  finishColumns(record_);
}

ShowRequest DoorRun::showRequest() const {
  ShowRequest request;
  request.QuietCaller = drop_file_.QuietCaller;
  request.ShowToCaller = settings_.ShowToCaller;
  request.GraphicsMode = drop_file_.GraphicsMode;
  request.DisplayCode1 = settings_.DisplayCode1;
  request.DisplayCode2 = settings_.DisplayCode2;
  request.HistoryPath = settings_.HistoryPath;
  request.PlainListPath = settings_.PlainListPath;
  request.Link.PortWord = drop_file_.line(drop_line::kPortWordLine);
  request.Link.Speed = drop_file_.line(drop_line::kSpeedLine);
  request.Link.DataFormat = drop_file_.line(drop_line::kDataFormatLine);
  request.Link.LockedSpeed = drop_file_.line(drop_line::kLockedSpeedLine);
  request.Link.UseLockedSpeed = settings_.UseLockedSpeed || port_at_locked_speed_;
  request.Link.HandedOverLine = handed_over_line_;
  request.Link.Charset = charset_;
  return request;
}

void DoorRun::readOldList() {
  takeListLock();
  trap_.setSectionNumber(section::kHistoryRecovery);
  trap_.armHandler(Handler::HistoryHandler);
  bool composed = false;
  trap_.guard([this, &composed] {
    trap_.setSectionNumber(section::kListCompose);
    readHistory(*platform_.files.openFile(settings_.HistoryPath), list_length_, history_);
    composePass(ListPass::Colour);
    composed = true;
  });
  if (!composed) {
    // The history handler has recreated both files; the first pass is
    // composed again from the rows read before the fault.
    composePass(ListPass::Colour);
  }
}

// A lock that cannot be had (waited for too long, or refused where the list
// could be written) is the sharing failure of the list files, logged like a
// list file held by another node; it never reaches the history recovery,
// which would empty both files.
void DoorRun::takeListLock() {
  trap_.setSectionNumber(section::kListWrite);
  trap_.armHandler(Handler::ErrorLogHandler);
  list_lock_ =
      platform_.locks.lockList(settings_.HistoryPath, LockKind::Exclusive, lockWaitMilliseconds());
}

// How long a run waits for the list files' lock, its own or the network's.
int DoorRun::lockWaitMilliseconds() const {
  return millisecondsOf(readLockTimeout(platform_.environment));
}

bool DoorRun::colourPassShowsList() const {
  return !show_request_.QuietCaller && show_request_.ShowToCaller &&
         show_request_.GraphicsMode == "GR";
}

// When the colour pass kept the lock, nobody has written since and this run's
// rows are the list. Otherwise the plain list is written under the lock again
// from the colour list as it stands now, so the two files list the same
// callers: read back when another node has replaced it meanwhile, and from
// this run's rows when it is still the file this run wrote (or cannot be read).
void DoorRun::plainPass() {
  if (lock_let_go_) {
    takeListLock();
  }
  // Read again only what another node may have changed.
  if (lock_let_go_ && platform_.files.stamp(settings_.HistoryPath) != colour_written_) {
    try {
      plain_history_.emplace();
      // The new row of the node that wrote it is in it: every row of the
      // next list is read.
      readListRows(*platform_.files.openFile(settings_.HistoryPath),
                   static_cast<std::size_t>(list_length_), *plain_history_);
    } catch (const DoorError&) {
      plain_history_.reset();
    }
  }
  composePass(ListPass::Plain);
  writeAndShowPass(ListPass::Plain);
}

void DoorRun::composePass(ListPass pass) {
  trap_.setSectionNumber(section::kListCompose);
  if (pass == ListPass::Colour) {
    nextRowColour(history_.SeedIntensity, history_.SeedColour, row_intensity_, row_colour_);
  }
  const ScreenCodes codes =
      buildScreenCodes(pass, settings_.TitleLetter, row_intensity_, row_colour_);
  ListHeadInputs head_inputs;
  const bool rows_read_again = pass == ListPass::Plain && plain_history_.has_value();
  head_inputs.CallerCount =
      callerCount(rows_read_again ? plain_history_->Rows.size() : history_.Rows.size() + 1);
  head_inputs.BbsName = BbsName;
  head_inputs.ColumnALabel = record_.ColumnALabel;
  head_inputs.ColumnBLabel = record_.ColumnBLabel;
  head_inputs.DisplayCode =
      settings_.FirstCodeWanted ? settings_.DisplayCode1 : settings_.DisplayCode2;
  head_inputs.HeadBreaks = settings_.HeadBreaks;
  const std::string head = composeListHead(pass, codes, head_inputs);
  const std::string foot = composeListFoot(codes);
  platform_.terminal.clear();
  if (rows_read_again) {
    pass_parts_.emplace(pass, codes, head, nullptr, plain_history_->Rows, foot);
  } else {
    pass_parts_.emplace(pass, codes, head, &record_, history_.Rows, foot);
  }
}

void DoorRun::writeAndShowPass(ListPass pass) {
  trap_.setSectionNumber(section::kListWrite);
  trap_.armHandler(Handler::ErrorLogHandler);
  platform_.files.replaceFileInParts(
      pass == ListPass::Colour ? settings_.HistoryPath : settings_.PlainListPath, *pass_parts_);
  pass_parts_.reset();
  if (pass == ListPass::Colour) {
    recorded_ = true;
  }
  if (pass == ListPass::Plain || colourPassShowsList()) {
    if (pass == ListPass::Colour) {
      colour_written_ = platform_.files.stamp(settings_.HistoryPath);
    }
    list_lock_.reset();
    lock_let_go_ = true;
  }
  display_.maybeShowList(pass, show_request_);
}

void DoorRun::readNetworkSetup() {
  network_ = mirvando::readNetworkSetup(platform_.environment, settings_.HistoryPath,
                                        settings_.PlainListPath);
  if (network_.named() && !network_.ShowValid) {
    platform_.log.note(invalidNetworkShowNote(network_));
  }
}

// After the board's own list is written and its lock let go: a call the
// list records goes out once, whichever way the run ends (a stop at a MORE
// prompt, a hang-up during the list).
void DoorRun::postCallOnce() {
  if (!network_.named() || !recorded_ || posted_) {
    return;
  }
  posted_ = true;
  list_lock_.reset();
  postToNetwork(platform_, network_, {record_.Name, record_.From, BbsName}, lockWaitMilliseconds());
}

void DoorRun::networkList() {
  if (!network_.named()) {
    return;
  }
  postCallOnce();
  const std::optional<std::vector<NetworkRow>> rows =
      readNetworkRows(platform_, network_, static_cast<std::size_t>(list_length_));
  if (!rows) {
    return;
  }
  NetworkListLook look;
  look.TitleLetter = settings_.TitleLetter;
  look.DisplayCode = settings_.FirstCodeWanted ? settings_.DisplayCode1 : settings_.DisplayCode2;
  look.HeadBreaks = settings_.HeadBreaks;
  if (writeNetworkLists(platform_, network_, look, *rows, lockWaitMilliseconds())) {
    showNetworkList();
  }
}

// The network's list follows the board's own, shown as it is: the same
// graphics word picks the file, with the same paging and end prompt.
void DoorRun::showNetworkList() {
  if (!network_.Show || display_.StopFlag || show_request_.QuietCaller ||
      !show_request_.ShowToCaller) {
    return;
  }
  ShowRequest request = show_request_;
  request.HistoryPath = network_.ListPath;
  request.PlainListPath = network_.PlainListPath;
  trap_.setSectionNumber(section::kListWrite);
  trap_.armHandler(Handler::ErrorLogHandler);
  if (request.GraphicsMode == "GR") {
    display_.showList(ListPass::Colour, request);
  } else if (request.GraphicsMode == "NG") {
    display_.showList(ListPass::Plain, request);
  }
}

void DoorRun::endSession() {
  list_lock_.reset();
  postCallOnce();
  trap_.setSectionNumber(section::kEnd);
  trap_.guard([this] {
    platform_.terminal.clear();
    link_.pauseLocal(1000);
  });
  trap_.armHandler(Handler::ClosingHandler);
  trap_.guard([this] {
    if (!link_.LocalMode && !drop_file_.QuietCaller && settings_.ShowToCaller) {
      link_.modemWriteLine(" ");
      link_.modemWriteLine("\n");
      link_.modemWriteLine("");
    }
  });
  // The run's own end returns to execute(), which gives status 0: no
  // exception is thrown on the way out of an ordinary call.
  closeRun();
}

// A handler's end of the run: closed as an ordinary run is, status 0.
void DoorRun::finishRun() {
  closeRun();
  throw RunEnds{0};
}

void DoorRun::closeRun() {
  list_lock_.reset();
  trap_.setSectionNumber(section::kEnd);
  trap_.armHandler(Handler::FinalHandler);
  trap_.guard([this] {
    link_.closeConsole();
    link_.closeModem();
    link_.raiseDtrAgain();
  });
}

int DoorRun::untrapped(ErrorNumber number, const std::string& detail) {
  // Other nodes must not wait on a run that waits for the sysop's key.
  list_lock_.reset();
  // No closing texts, no DTR, nothing in the error log: the message, a key
  // when the sysop is at the console, and status 255. The streams are still
  // closed, so what was already sent to the caller is not lost.
  try {
    tellSystemLog({number, trap_.sectionNumber(), detail},
                  "no handler took it; the door exits with status 255");
  } catch (const std::exception&) {
  }
  try {
    link_.closeConsole();
    link_.closeModem();
  } catch (const std::exception&) {
  }
  try {
    LocalTerminal& terminal = platform_.terminal;
    terminal.message(untrappedMessage(number, trap_.sectionNumber()));
    if (terminal.standardStreamsAreConsole()) {
      terminal.write(kReturnToSystemPrompt);
      terminal.waitKey();
    }
  } catch (const std::exception&) {
  }
  return 255;
}

void DoorRun::tellSystemLog(const TrappedError& error, std::string_view outcome) {
  platform_.log.error(systemLogLine(error.Number, error.Section, error.Detail, outcome));
}

void DoorRun::dispatch(Handler handler, const TrappedError& error) {
  // The handlers that end the run do not return; those that go on return.
  switch (handler) {
    case Handler::SettingsHandler:
      return settingsHandler(error);
    case Handler::LevelListHandler:
      return;
    case Handler::DropFileHandler:
      return dropFileHandler(error);
    case Handler::HistoryHandler:
      historyHandler(error);
      return;
    case Handler::ErrorLogHandler:
      return errorLogHandler(error);
    case Handler::PortDefinitionHandler:
      return portDefinitionHandler(error);
    case Handler::ClosingHandler:
      trap_.armHandler(Handler::ClosingHandler);
      return;
    case Handler::FinalHandler:
      throw RunEnds{0};
    case Handler::None:
      break;
  }
  throw DoorError(error.Number, error.Detail);
}

void DoorRun::settingsHandler(const TrappedError& error) {
  trap_.setSectionNumber(section::kListWrite);
  tellSystemLog(error, std::string(kSettingsFileName) +
                           " is missing or not configured correctly; nothing recorded "
                           "(mirvando --check in the door's folder tells why)");
  platform_.terminal.clear();
  for (const std::string& line : settingsMessage()) {
    platform_.terminal.message(line);
  }
  finishRun();
}

void DoorRun::dropFileHandler(const TrappedError& error) {
  trap_.setSectionNumber(section::kListWrite);
  tellSystemLog(error, "the drop file " + settings_.DropFilePath +
                           " cannot be read; nothing recorded");
  platform_.terminal.clear();
  for (const std::string& line : dropFileMessage(settings_.DropFilePath)) {
    platform_.terminal.message(line);
  }
  finishRun();
}

void DoorRun::historyHandler(const TrappedError& error) {
  trap_.setSectionNumber(section::kHistoryRecovery);
  // A missing list is the first call's; any other fault loses the rows
  // after it, so the system log is told.
  if (error.Number != ErrorNumber::FileNotFound && error.Number != ErrorNumber::PathNotFound) {
    tellSystemLog(error, "the colour list " + settings_.HistoryPath +
                             " cannot be read back: both list files are replaced by a list of "
                             "this caller and the " + std::to_string(history_.Rows.size()) +
                             " rows read before the fault");
  }
  history_.SeedIntensity = 1;
  history_.SeedColour = 34;
  platform_.files.replaceFile(settings_.HistoryPath, "\r\n");
  platform_.files.replaceFile(settings_.PlainListPath, "\r\n");
}

void DoorRun::errorLogHandler(const TrappedError& error) {
  trap_.setSectionNumber(section::kDisplay);
  // Told before the error log is opened: when that fails too, the run ends
  // untrapped and this error would otherwise be lost.
  tellSystemLog(error, std::string("written to ") + kErrorLogFileName + "; the run ends");
  appendErrorLog(platform_.files, error.Number, error.Section);
  finishRun();
}

void DoorRun::portDefinitionHandler(const TrappedError& error) {
  trap_.setSectionNumber(section::kDisplay);
  tellSystemLog(error, link_.PortName + ".Def is missing or not defined properly; "
                                        "the call ends without the list");
  platform_.terminal.clear();
  platform_.terminal.bell();
  platform_.terminal.message(portDefinitionMessage(link_.PortName));
  throw SessionEnds{};
}

}  // namespace

int runDoor(Platform& platform, const RunOptions& options) {
  DoorRun run(platform, options);
  return run.execute();
}

}  // namespace mirvando

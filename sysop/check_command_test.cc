/*
 * Runs checkDoorFolder and wrappedReport on a door folder built from fakes and compares the report
 * text, the problems and the exit status. DoorFolder holds a set-up without problems: the settings
 * and the drop file as maps from line number to text, the environment, and fakes for files, locks
 * and devices. A test changes these first and then calls check(), which writes the two maps into
 * the fake file system and runs the check on them. The fault table does this once for each case,
 * on a fresh folder. Files other than those two are put straight into the fake, and its log of
 * calls shows that the check reads and does not write.
 */
#include "sysop/check_command.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "export/sample_lists_for_tests.h"
#include "test/fakes/fake_platform.h"
#include "test/fakes/fake_set_up_probe.h"

namespace mirvando {
namespace {

// Readable comes before writable, so state(PathKind::Device, true, false) is a device that can be
// read and not written. The fault cases depend on this order: swapped, the two flags would still
// compile.
PathState state(PathKind kind, bool readable, bool writable) {
  PathState path;
  path.Kind = kind;
  path.Readable = readable;
  path.Writable = writable;
  return path;
}

// A door folder as a sysop sets it up for a telnet BBS: the caller on the
// door's standard input and output, the lists in a folder of their own.
struct DoorFolder {
  // COM1 on standard input and output means there is no local screen in this starting set-up. The
  // two devices are here for tests that unset MIRVANDO_COM1: the check then falls back to
  // /dev/ttyS0 as COM1 and to /dev/tty as the local screen, and both have to exist for such a test
  // to see no further fault.
  DoorFolder() {
    probe.folders.insert("lists");
    probe.paths["/dev/ttyS0"] = state(PathKind::Device, true, true);
    probe.paths["/dev/tty"] = state(PathKind::Device, true, true);
    environment.entries = {"MIRVANDO_COM1=stdio"};
  }

  // A count of 0 leaves that file unwritten, which is how a test makes it missing. With a count
  // above 0 the file is written anew from its map at each call, so a test changes the map between
  // two checks; text put straight into files under Mirvando.cfg or DOOR.SYS would be overwritten
  // here.
  CheckReport check() {
    if (settings_count > 0) {
      files.files["Mirvando.cfg"] = testing::numberedLines(settings, settings_count);
    }
    if (drop_count > 0) {
      files.files["DOOR.SYS"] = testing::numberedLines(drop, drop_count);
    }
    return checkDoorFolder({files, locks, environment, probe});
  }

  std::map<int, std::string> settings = {
      {1, "BBS\\Night Owl   ; name"}, {2, "DOOR.SYS"}, {3, "lists/LASTCALL.TXT"},
      {4, "lists/LASTCALL.ANS"},      {5, "255 254"},  {6, "15"},
      {7, "1"},                       {8, "2"},        {9, "0"},
      {10, "N"},                      {11, "2"},       {12, "1"},
      {13, "Y  ; show"},              {14, "N"},       {15, "2"},
      {16, "20"}};
  int settings_count = 16;
  std::map<int, std::string> drop = {{1, "COM1:"},        {2, "38400"}, {3, "8"},
                                     {4, "3"},            {5, "38400"}, {10, "Jane Caller"},
                                     {11, "Springfield"}, {15, "30"},   {20, "GR"}};
  int drop_count = 29;
  // Has to stay above locks and probe: members are constructed in the order they are declared, and
  // those two are built from files.log and files. Moved below them, it would be used before it
  // exists.
  testing::FakeFileSystem files;
  testing::FakeListLocks locks{files.log};
  testing::FakeEnvironment environment;
  testing::FakeSetUpProbe probe{files};
};

// Inheriting the folder lets a short test use settings, files and check() by their bare names.
// Tests with several cases make a local DoorFolder for each instead, so that nothing one case
// changes reaches the next.
class DoorFolderCheckTest : public ::testing::Test, public DoorFolder {};

const char kGoodReport[] = R"(mirvando --check in /srv/bbs/door (every relative name is taken from here), as user bbs (uid 1000)

Mirvando.cfg, 16 of its 16 lines read, after comment cutting:
 1  "BBS\Night Owl"
    BbsName = "Night Owl" ends the title line
 2  "DOOR.SYS"
    DropFilePath = "DOOR.SYS"
 3  "lists/LASTCALL.TXT"
    PlainListPath = "lists/LASTCALL.TXT"
 4  "lists/LASTCALL.ANS"
    HistoryPath = "lists/LASTCALL.ANS"
 5  "255 254"
    ExemptLevelText = levels 255 254: never recorded, never shown anything
 6  "15"
    ListLength = 15: the list keeps 15 callers (row tables of 18 entries)
 7  "1"
    ColumnAChoice = 1: column A, headed "Baud"; for this caller " 38.4"
 8  "2"
    ColumnBChoice = 2: column B, headed "Levl"; for this caller " 30 "
 9  "0"
    AlertCount = 0: no arrival alert
10  "N"
    FirstCodeWanted = no: display code 2 starts the list
11  "2"
    HeadBreaks = 2: line ends after the first line
12  "1"
    TitleColourNumber = 1: title letter "a", bright white
13  "Y"
    ShowToCaller = yes: the list is shown to the caller
14  "N"
    UseLockedSpeed = no: the port opens at the connection speed, DOOR.SYS line 2
15  "2"
    BbsTypeNumber = 2: BBS type "B", display codes "{PB" and "{NS"
16  "20"
    QuietLevelText = level 20: recorded, but not shown the list

Files a run uses, as user bbs (uid 1000) running this check:
  drop file    "DOOR.SYS": a file, can be read (a run only reads it)
  colour list  "lists/LASTCALL.ANS": a file, can be read and written, 0 callers listed; folder "/srv/bbs/door/lists" can be written
  plain list   "lists/LASTCALL.TXT": missing, the first run makes it; folder "/srv/bbs/door/lists" can be written
  list lock    "lists/LASTCALL.ANS.lock": missing, the first run makes it
  error log    "Mirvando.Err": missing, made at the first error logged

Limits and messages, with the variables as set for this check:
  idle timeout 300 s: a caller who sends no key for that long at a prompt counts as gone; MIRVANDO_IDLE_TIMEOUT not set
  lock wait    10 s: how long a run waits for another node that is writing the list; MIRVANDO_LOCK_TIMEOUT not set
  local screen none (MIRVANDO_COM1=stdio)
  messages     the system log (why a run failed, with what the system said)

Modem ports, with MIRVANDO_COM1..4 and MIRVANDO_CALLER_CHARSET as set for this check:
  COM1  MIRVANDO_COM1=stdio: the door's standard input and output  <- this call's port
  device string "COM1:38400,N,8,1,CS,DS,CD": 38400 bps, parity N, 8 data bits, 1 stop bit
  COM2  MIRVANDO_COM2 not set: /dev/ttyS1, missing
  COM3  MIRVANDO_COM3 not set: /dev/ttyS2, missing; Com3.Def is missing
  COM4  MIRVANDO_COM4 not set: /dev/ttyS3, missing; Com4.Def is missing
  caller's charset cp437: the bytes of the list files as they are; MIRVANDO_CALLER_CHARSET not set

The caller in the drop file:
  name "Jane Caller", from "Springfield"
  level "30" (reads as 30), graphics word "GR", port word "COM1:", speed "38400"
  listed: recorded, and shown the colour list

A run would work.
)";

TEST_F(DoorFolderCheckTest, GoodFolderIsExplainedLineByLineAndPasses) {
  // Two lines with no caller between them, which the report has to count as 0 callers listed. The
  // file must be there for the log below to hold its read: the check logs no read of a colour list
  // that does not exist.
  files.files["lists/LASTCALL.ANS"] = "\xc7\r\n\xc8\r\n";
  const CheckReport report = check();
  EXPECT_EQ(kGoodReport, report.Text);
  EXPECT_TRUE(report.Problems.empty());
  EXPECT_EQ(0, report.ExitStatus);
  // It only reads, and only the settings, the drop file, the colour list
  // and the port definition files.
  EXPECT_EQ((std::vector<std::string>{"read Mirvando.cfg", "read DOOR.SYS",
                                      "read lists/LASTCALL.ANS"}),
            files.log);
}

using Fix = DoorFolder;

// A colour list of `rows` callers, made as the door makes it.
void listOf(Fix& t, int rows) {
  std::vector<testing::SampleCaller> callers;
  for (int i = 0; i < rows; ++i) {
    callers.push_back({"Caller " + std::to_string(i), "Town", 12, 24, 20, i});
  }
  testing::SampleSetup setup;
  setup.ListLength = rows;
  t.files.files["lists/LASTCALL.ANS"] = testing::listsAfterCalls(callers, setup).Colour;
}

// A board's DOOR32.SYS as node 3's only drop file, with MIRVANDO_COM1 unset:
// a socket door (comm type 2, the socket as descriptor 7) unless `text`
// says otherwise.
constexpr char kSocketDoor32[] =
    "2\r\n7\r\n38400\r\nNight Owl BBS\r\n12\r\nJane Q. Caller\r\nJane\r\n30\r\n58\r\n1\r\n3\r\n";

// Call this first in a case: it empties the environment, so a variable set before it is lost. With
// drop_count at 0, changes to the `drop` map have no effect from here on; the text passed in is
// the whole drop file. The texts used end their lines with CR LF or with LF alone, and both are
// read.
void door32(Fix& t, const std::string& text = kSocketDoor32) {
  // The small letters matter to the test: the name alone decides that the file is read as a
  // DOOR32.SYS, and the report has to recognise it in this spelling and repeat it as written.
  t.settings[2] = "node3/door32.sys";
  t.files.files["node3/door32.sys"] = text;
  t.drop_count = 0;
  t.environment.entries = {};
}

// What is compared with a problem's whole text, not searched for in it, so it has to follow the
// report to the letter. Provoke is a plain function pointer: the lambdas in the table cannot
// capture anything and work on the folder they are given.
struct FaultCase {
  const char* Name;
  void (*Provoke)(Fix&);
  ProblemKind Kind;
  std::string What;
};

// The kind decides the outcome of a check: one problem that fails a run gives
// kCheckFailedExitStatus and the closing words "A run would fail", while surprises alone leave the
// status at 0 with "A run would work, but".
constexpr auto kFails = ProblemKind::FailsRun;
constexpr auto kSurprise = ProblemKind::Surprise;

// Each entry starts from the good folder. A case may cause further problems beside the one named,
// but a kSurprise case must cause none that fails a run, as its exit status has to stay 0. The row
// table limits come from ListLength + 3: 16381 gives 16384, one above the most they hold, and -5
// gives -2, below the least, which is 1.
const FaultCase kFaultCases[] = {
    {"settings file missing", [](Fix& t) { t.settings_count = 0; }, kFails,
     "there is no Mirvando.cfg in this folder"},
    {"settings file is a folder",
     [](Fix& t) { t.probe.paths["Mirvando.cfg"] = state(PathKind::Folder, true, true); },
     kFails, "Mirvando.cfg is a folder"},
    {"fifteen lines", [](Fix& t) { t.settings_count = 15; }, kFails,
     "Mirvando.cfg holds 15 lines; a run needs 16"},
    {"title colour 31", [](Fix& t) { t.settings[12] = "31"; }, kFails,
     "line 12 (TitleColourNumber) \"31\": 31 picks past the end of the choice list (at most 30)"},
    {"BBS type 17", [](Fix& t) { t.settings[15] = "17 ; type"; }, kFails,
     "line 15 (BbsTypeNumber) \"17\": 17 picks past the end of the choice list (at most 16)"},
    {"row tables too large", [](Fix& t) { t.settings[6] = "16381"; }, kFails,
     "line 6 (ListLength) \"16381\": 16381 gives row tables of 16384 entries; they hold 1 to "
     "16383"},
    {"row tables too small", [](Fix& t) { t.settings[6] = "-5"; }, kFails,
     "line 6 (ListLength) \"-5\": -5 gives row tables of -2 entries; they hold 1 to 16383"},
    {"head breaks too many", [](Fix& t) { t.settings[11] = "16384"; }, kFails,
     "line 11 (HeadBreaks) \"16384\": 16384 asks for more than 16383 line ends"},
    {"drop file missing", [](Fix& t) { t.drop_count = 0; }, kFails,
     "the drop file \"DOOR.SYS\" is missing"},
    {"drop file path empty", [](Fix& t) { t.settings[2] = "  ; none"; }, kFails,
     "line 2 (DropFilePath) is empty"},
    {"speed above 65535", [](Fix& t) { t.drop[2] = "115200"; }, kFails,
     "the device string \"COM1:115200,N,8,1,CS,DS,CD\" cannot be used (error 64)"},
    {"locked speed above 65535",
     [](Fix& t) {
       t.settings[14] = "Y";
       // The blank in front is part of the case: the device string in the expected message has the
       // number without it.
       t.drop[5] = " 70000";
     },
     kFails, "the device string \"COM1:70000,N,8,1,CS,DS,CD\" cannot be used (error 64)"},
    {"COM1 unset falls back to the first serial port", [](Fix& t) { t.environment.entries = {}; },
     kSurprise, "MIRVANDO_COM1 is not set, so COM1 is /dev/ttyS0"},
    {"COM1 device missing", [](Fix& t) { t.environment.entries = {"MIRVANDO_COM1=/dev/ttyUSB9"}; },
     kFails, "the device \"/dev/ttyUSB9\" of COM1 does not exist"},
    {"COM1 device not writable",
     [](Fix& t) {
       // Replaces the whole list, so that the stdio entry for COM1 is gone and one entry is left
       // for it. The device also needs a state of its own in the probe; /dev/ttyUSB9 in the case
       // before has none and is therefore reported as not existing.
       t.environment.entries = {"MIRVANDO_COM1=/dev/ttyUSB0"};
       t.probe.paths["/dev/ttyUSB0"] = state(PathKind::Device, true, false);
     },
     kFails, "the device \"/dev/ttyUSB0\" of COM1 can be read, not written"},
    {"fd: without a number", [](Fix& t) { t.environment.entries = {"MIRVANDO_COM1=fd:x"}; },
     kFails, "MIRVANDO_COM1=fd:x names no descriptor"},
    {"port word in lower case", [](Fix& t) { t.drop[1] = "com1:"; }, kFails,
     "DOOR.SYS line 1, \"com1:\", names no port"},
    {"COM3 without its port definition file", [](Fix& t) { t.drop[1] = "COM3:"; }, kFails,
     "Com3.Def is missing"},
    {"COM4 definition with one number",
     [](Fix& t) {
       // The port word makes COM4 this call's port, and that is when its definition file counts.
       // In the good report Com3.Def and Com4.Def are both missing without being a problem, as the
       // call there comes in on COM1.
       t.drop[1] = "COM4:";
       t.files.files["Com4.Def"] = "1004\r\n";
     },
     kFails, "Com4.Def holds fewer than two addresses"},
    {"plain list folder missing", [](Fix& t) { t.settings[3] = "nowhere/LASTCALL.TXT"; }, kFails,
     "the folder \"/srv/bbs/door/nowhere\" of the plain list does not exist"},
    {"list folder read-only",
     [](Fix& t) { t.probe.paths["lists"] = state(PathKind::Folder, true, false); }, kFails,
     "the folder \"/srv/bbs/door/lists\" of the colour list cannot be written"},
    {"colour list read-only",
     [](Fix& t) {
       // The folder stays writable here, and the run fails all the same: for a list that exists,
       // the permissions of the file itself count as well as those of its folder.
       t.probe.paths["lists/LASTCALL.ANS"] = state(PathKind::File, true, false);
     },
     kFails, "the colour list \"lists/LASTCALL.ANS\" can be read, not written"},
    {"plain list on a device that cannot be written",
     [](Fix& t) {
       // For a device the report has to blame the device and not its folder. Both refuse writing
       // here, and the expected message names /dev/zero; a message about /dev would mean that the
       // list was treated as a plain file.
       t.settings[3] = "/dev/zero";
       t.probe.paths["/dev/zero"] = state(PathKind::Device, true, false);
       t.probe.paths["/dev"] = state(PathKind::Folder, true, false);
     },
     kFails, "the plain list \"/dev/zero\" can be read, not written"},
    {"colour list names a folder",
     [](Fix& t) { t.probe.paths["lists/LASTCALL.ANS"] = state(PathKind::Folder, true, true); },
     kFails, "line 4 (HistoryPath) \"lists/LASTCALL.ANS\" is a folder"},
    {"graphics word in lower case", [](Fix& t) { t.drop[20] = "gr"; }, kSurprise,
     "the graphics word in DOOR.SYS line 20, \"gr\", is neither GR, NG nor 7E"},
    {"level reads as 0 and meets an empty exempt slot", [](Fix& t) { t.drop[15] = "Sysop"; },
     kSurprise, "the caller's level reads as 0, and so the caller is exempt"},
    {"the word Yes", [](Fix& t) { t.settings[13] = "Yes"; }, kSurprise,
     "line 13 (ShowToCaller) is \"Yes\", which reads as no"},
    {"a blank before the Y", [](Fix& t) { t.settings[14] = " Y"; }, kSurprise,
     "line 14 (UseLockedSpeed) is \" Y\", which reads as no"},
    {"a word in the level list", [](Fix& t) { t.settings[5] = "10 sysop 255"; }, kSurprise,
     "line 5 (ExemptLevelText) \"10 sysop 255\" gives only level 10"},
    {"a level too large", [](Fix& t) { t.settings[16] = "20 1E40"; }, kSurprise,
     "line 16 (QuietLevelText) holds a level too large to keep"},
    {"lock refused where the list can be written",
     [](Fix& t) {
       // What the fake answers when the check asks how the lock stands. The last text is the
       // system's reason, which the report repeats in brackets. A refused lock fails the run
       // although the list itself could be written.
       t.locks.standing_given = {LockStandingKind::Refused, "", "cannot be opened",
                                 "Permission denied"};
     },
     kFails, "the list lock \"lists/LASTCALL.ANS.lock\" cannot be taken (Permission denied)"},
    {"file system without locks",
     [](Fix& t) {
       // Locks that the file system does not offer are a surprise and no failure, unlike a lock
       // refused. The message names the folder "lists" and not the lock file.
       t.locks.standing_given = {LockStandingKind::NoLocks, "", "a file", "No locks available"};
     },
     kSurprise, "the file system of \"lists\" takes no locks"},
    {"list length not a whole number cuts the list",
     [](Fix& t) {
       // Three rows are needed to make this a failure: "forty" reads as 0, a list keeps at least 1
       // caller, and so 3 - 1 = 2 of the callers listed would be lost. The same word over a list
       // of one row, further down, loses nobody and is a surprise.
       listOf(t, 3);
       t.settings[6] = "forty";
     },
     kFails,
     "line 6 (ListLength) \"forty\" is not a whole number: it reads as 0, so the list keeps 1 "
     "caller; it holds 3 now"},
    {"list length with a fraction cuts the list",
     [](Fix& t) {
       listOf(t, 3);
       // The fraction is dropped when callers are counted: 2.9 keeps 2, one fewer than the 3
       // listed. Rounded up to 3, it would cut nothing and the case would no longer fail.
       t.settings[6] = "2.9";
     },
     kFails,
     "line 6 (ListLength) \"2.9\" is not a whole number: it reads as 2.9, so the list keeps 2 "
     "callers; it holds 3 now"},
    {"list length not a whole number over a short list",
     [](Fix& t) {
       listOf(t, 1);
       t.settings[6] = "forty";
     },
     kSurprise,
     "line 6 (ListLength) \"forty\" is not a whole number: it reads as 0, so the list keeps 1 "
     "caller"},
    {"list length below the rows listed",
     [](Fix& t) {
       listOf(t, 3);
       // This cuts the list to the same 2 callers as "2.9" does, but as a whole number it is taken
       // as meant: the report warns of the caller lost and the run still works.
       t.settings[6] = "2";
     },
     kSurprise, "line 6 (ListLength) \"2\" keeps 2 callers, and the list holds 3 now"},
    {"local call with the caller's line on standard input and output",
     [](Fix& t) { t.drop[1] = "COM0:"; }, kFails,
     "a local call (COM0: in DOOR.SYS line 1), and there is no local screen "
     "(MIRVANDO_COM1=stdio)"},
    {"local call with the local screen switched off",
     [](Fix& t) {
       // COM0: is a local call, which needs a local screen. The environment is replaced and not
       // added to: with MIRVANDO_COM1=stdio still set, the report would have that reason too for
       // the screen being off, and the case is about MIRVANDO_LOCAL=none.
       t.drop[1] = "COM0:";
       t.environment.entries = {"MIRVANDO_LOCAL=none"};
     },
     kFails,
     "a local call (COM0: in DOOR.SYS line 1), and there is no local screen "
     "(MIRVANDO_LOCAL=none)"},
    {"local screen that is missing, on a local call",
     [](Fix& t) {
       t.drop[1] = "COM0:";
       // The probe is given no state for this path, which makes the screen a missing one. The
       // message names the path and, in brackets, the variable it came from.
       t.environment.entries = {"MIRVANDO_LOCAL=/dev/pts/9"};
     },
     kFails,
     "a local call (COM0: in DOOR.SYS line 1), and the local screen \"/dev/pts/9\" "
     "(MIRVANDO_LOCAL=/dev/pts/9) is missing"},
    {"local call whose controlling terminal does not open (a board run as a daemon)",
     [](Fix& t) {
       t.drop[1] = "COM0:";
       t.environment.entries = {};
       // The path keeps its state as a device that can be read and written; just the opening
       // fails. The case shows that the permissions of the controlling terminal are not enough,
       // and that the check also has to ask whether it opens.
       t.probe.terminal_problems["/dev/tty"] = "No such device or address";
     },
     kFails,
     "a local call (COM0: in DOOR.SYS line 1), and the local screen \"/dev/tty\" (the "
     "controlling terminal) does not open (No such device or address)"},
    {"DOOR32.SYS of comm type 0 with a socket and no MIRVANDO_COM1 (WWIV on Linux)",
     [](Fix& t) {
       door32(t, "0\n4\n38400\nWWIV 5.8\n1\nGrace\nGRACE\n100\n60\n1\n1\n");
       t.environment.entries = {};
     },
     kFails,
     "DOOR32.SYS says comm type 0, a local call, with comm handle \"4\" (a socket) in line 2, "
     "and MIRVANDO_COM1 is not set"},
    {"DOOR32.SYS of comm type 0 and -1 and no MIRVANDO_COM1 (Synchronet's standard I/O)",
     [](Fix& t) {
       // The handle -1 stands for standard input and output, so here too the file names a line for
       // a call it says is local. The message differs from the one for a socket because it
       // explains the handle.
       door32(t, "0\n-1\n38400\nSynchronet\n1\nGrace\nGrace\n50\n60\n1\n1\n");
       t.environment.entries = {};
     },
     kFails,
     "DOOR32.SYS says comm type 0, a local call, with comm handle -1 (the caller on the door's "
     "standard input and output) in line 2, and MIRVANDO_COM1 is not set"},
    {"check run as root", [](Fix& t) { t.probe.user = {"root", 0, true}; }, kSurprise,
     "this check runs as root, who passes every permission check"},
    {"local screen that is a folder, on a remote call",
     [](Fix& t) { t.environment.entries.push_back("MIRVANDO_LOCAL=lists"); }, kSurprise,
     "MIRVANDO_LOCAL is \"lists\", which is a folder, so a run has no local screen"},
    {"idle timeout with a unit",
     [](Fix& t) { t.environment.entries.push_back("MIRVANDO_IDLE_TIMEOUT=5s"); }, kSurprise,
     "MIRVANDO_IDLE_TIMEOUT is \"5s\", not a whole number of seconds, so a run takes 300 s"},
    {"lock timeout below 0",
     [](Fix& t) { t.environment.entries.push_back("MIRVANDO_LOCK_TIMEOUT=-1"); }, kSurprise,
     "MIRVANDO_LOCK_TIMEOUT is \"-1\", not a whole number of seconds, so a run takes 10 s"},
    {"no system log", [](Fix& t) { t.probe.system_log = false; }, kSurprise,
     "there is no system log: the door's messages go to \"/srv/bbs/door/Mirvando.log\""},
    {"DOOR32.SYS baud rate that is no number",
     [](Fix& t) { door32(t, "2\n7\nfast\nBBS\n1\nJane Q.\nJane\n30\n58\n1\n3\n"); },
     kFails, "the device string \"COM1:fast,N,8,1,CS,DS,CD\" cannot be used (error 64)"},
    {"DOOR32.SYS serial handle that is no number",
     [](Fix& t) { door32(t, "1\nCOM1\n9600\nBBS\n1\nJane Q.\nJane\n30\n58\n1\n3\n"); },
     kFails, "the drop file's line \"fd:COM1\" (DOOR32.SYS lines 1 and 2) names no descriptor"},
    {"DOOR32.SYS local call with the local screen switched off",
     [](Fix& t) {
       door32(t, "0\n0\n0\nBBS\n1\nSysop\nSysop\n30\n58\n1\n0\n");
       t.environment.entries = {"MIRVANDO_LOCAL=none"};
     },
     kFails,
     "a local call (comm type \"0\" in DOOR32.SYS line 1), and there is no local screen "
     "(MIRVANDO_LOCAL=none)"},
    {"DOOR32.SYS level that is no number",
     [](Fix& t) { door32(t, "2\n7\n38400\nBBS\n1\nJane Q.\nJane\nUser\n58\n1\n3\n"); },
     kSurprise, "the caller's level reads as 0, and so the caller is exempt"},
    {"telnet: without a number", [](Fix& t) { t.environment.entries = {"MIRVANDO_COM1=telnet:"}; },
     kFails, "MIRVANDO_COM1=telnet: names no descriptor"},
    {"caller's charset unknown",
     [](Fix& t) { t.environment.entries.push_back("MIRVANDO_CALLER_CHARSET=latin1"); }, kSurprise,
     "MIRVANDO_CALLER_CHARSET is \"latin1\", none of cp437, utf-8 and us-ascii, so a run takes "
     "cp437"},
    {"error log not writable",
     [](Fix& t) { t.probe.paths["Mirvando.Err"] = state(PathKind::File, true, false); },
     kSurprise, "Mirvando.Err cannot be written"},
};

// /dev/null switches the plain list off: a device is written in place, so
// the folder it is in does not matter.
TEST_F(DoorFolderCheckTest, PlainListOnAWritableDeviceIsNoProblem) {
  // The state of /dev is what makes this test count: it refuses writing, which for a list in an
  // ordinary folder would fail the run, as the case of the read-only list folder shows.
  DoorFolder t;
  t.settings[3] = "/dev/null";
  t.probe.paths["/dev/null"] = state(PathKind::Device, true, true);
  t.probe.paths["/dev"] = state(PathKind::Folder, true, false);
  const CheckReport report = t.check();
  EXPECT_EQ(0, report.ExitStatus) << report.Text;
  EXPECT_TRUE(report.Problems.empty()) << report.Text;
}

TEST_F(DoorFolderCheckTest, EachFaultIsNamedWithItsReasonAndFix) {
  for (const FaultCase& c : kFaultCases) {
    SCOPED_TRACE(c.Name);
    // A new folder for each case: the provoking functions replace whole lists of variables and
    // device states, and nothing puts them back.
    DoorFolder t;
    c.Provoke(t);
    const CheckReport report = t.check();
    // Points into report.Problems, so the report has to be a named object that outlives the uses
    // below. Other problems in the list are passed over without a complaint.
    const CheckProblem* found = nullptr;
    for (const CheckProblem& problem : report.Problems) {
      if (problem.What == c.What) {
        found = &problem;
      }
    }
    // Ends the whole test, as the lines below use the pointer; the cases after a failed one are
    // then not tried. The checks that follow are EXPECTs, so one wrong field does not hide
    // another.
    ASSERT_NE(nullptr, found) << report.Text;
    EXPECT_EQ(c.Kind, found->Kind);
    EXPECT_FALSE(found->Why.empty());
    EXPECT_FALSE(found->Fix.empty());
    EXPECT_NE(std::string::npos, report.Text.find(c.What)) << report.Text;
    const bool fails = c.Kind == kFails;
    EXPECT_EQ(fails ? kCheckFailedExitStatus : 0, report.ExitStatus) << report.Text;
    EXPECT_NE(std::string::npos,
              report.Text.find(fails ? "\nA run would fail: " : "\nA run would work, but "))
        << report.Text;
    // A position of 0 means that the entry begins with "read ". The fake locks are built on the
    // same log, so a fault must not lead the check to write, remove or create anything on the way
    // to its report.
    for (const std::string& entry : t.files.log) {
      EXPECT_EQ(0u, entry.find("read ")) << entry;
    }
  }
}

// A case without an expected problem, for the tests in which the report has to stay free of them.
// As in FaultCase, the function pointer takes lambdas that capture nothing.
struct Case {
  const char* Name;
  void (*Provoke)(Fix&);
};

// A list length that keeps every row listed, a local call with a screen and
// valid variables are no problem.
TEST_F(DoorFolderCheckTest, SettingsAndVariablesARunTakesAsMeantPass) {
  const Case cases[] = {
      {"list length equal to the rows listed",
       [](Fix& t) {
         listOf(t, 3);
         // The limit itself: 3 rows in a list of 3 cut nobody, while a length of 2 over the same
         // rows is named as a surprise in the table above.
         t.settings[6] = "3";
       }},
      {"list length written with blanks and a sign", [](Fix& t) {
         listOf(t, 3);
         // Blanks are skipped even between the digits, so this reads as 15, which is enough for
         // the 3 rows. If reading stopped at the inner blank, the length would be 1 and the check
         // would warn that the list is cut.
         t.settings[6] = " + 1 5";
       }},
      {"local call on the sysop's terminal",
       [](Fix& t) {
         // The local call is what keeps this free of problems: with MIRVANDO_COM1 unset, a call on
         // COM1 would bring the warning about the fallback to /dev/ttyS0. The screen is then
         // /dev/tty, which the folder provides.
         t.drop[1] = "COM0:";
         t.environment.entries = {"MIRVANDO_IDLE_TIMEOUT=0", "MIRVANDO_LOCK_TIMEOUT=30"};
       }},
      // The board hands the line a DOOR32.SYS names to each call: no
      // MIRVANDO_COM1 is needed, and no descriptor need be open here.
      {"a socket door's DOOR32.SYS", [](Fix& t) { door32(t); }},
      // The port opens at the rate it takes, and the line keeps its own.
      {"a DOOR32.SYS baud rate above what a port takes",
       [](Fix& t) { door32(t, "2\n7\n115200\nBBS\n1\nJane Q.\nJane\n30\n58\n1\n3\n"); }},
      {"a stdio door's DOOR32.SYS",
       [](Fix& t) { door32(t, "2\n-1\n38400\nBBS\n1\nJane Q.\nJane\n30\n58\n1\n3\n"); }},
      {"comm type 0 for a remote caller, with MIRVANDO_COM1 set",
       [](Fix& t) {
         door32(t, "0\n9\n38400\nWWIV\n1\nJane Q.\nJane\n30\n58\n1\n3\n");
         t.environment.entries = {"MIRVANDO_COM1=telnet:9"};
       }},
      {"the caller's charset in other spellings",
       [](Fix& t) {
         t.environment.entries = {"MIRVANDO_COM1=telnet:5", "MIRVANDO_CALLER_CHARSET=UTF8"};
       }},
      {"an empty caller's charset",
       [](Fix& t) { t.environment.entries.push_back("MIRVANDO_CALLER_CHARSET="); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorFolder t;
    c.Provoke(t);
    const CheckReport report = t.check();
    EXPECT_TRUE(report.Problems.empty()) << report.Text;
  }
}

// What a run never reaches is no failure: without a list shown, the port is
// never opened.
TEST_F(DoorFolderCheckTest, PortIsCheckedOnlyWhenARunWouldOpenIt) {
  const Case cases[] = {{"list not shown", [](Fix& t) { t.settings[13] = "N"; }},
                        {"local call", [](Fix& t) { t.drop[1] = "COM0:"; }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorFolder t;
    // Two faults are set before each case: a speed too high for the device string, and no
    // MIRVANDO_COM1. Either would be reported if the port were looked at, so an empty list of
    // problems proves that the check left it out.
    t.drop[2] = "115200";
    t.environment.entries = {};
    c.Provoke(t);
    const CheckReport report = t.check();
    EXPECT_TRUE(report.Problems.empty()) << report.Text;
    EXPECT_EQ(0, report.ExitStatus);
  }
}

// What the report says a run does is what the run does: the idle timeout
// ends a wait for a key, a lock wait of 0 never ends, the drop file is only read, a folder is named in
// full, and a board that deletes its drop file is checked with a copy.
TEST_F(DoorFolderCheckTest, ReportSaysWhatARunDoes) {
  // Finds a problem by the start of its text, where the fault table wants all of it. It returns a
  // copy, which lets a caller pass the result of check() directly. When nothing matches, the
  // failure is recorded and an empty problem is returned, so the searches in its text fail too
  // instead of reading through a bad pointer.
  const auto problem = [](const CheckReport& report, const std::string& what) {
    for (const CheckProblem& found : report.Problems) {
      if (found.What.find(what) == 0) {
        return found;
      }
    }
    ADD_FAILURE() << what << " not named in\n" << report.Text;
    return CheckProblem{};
  };
  {
    DoorFolder t;
    t.environment.entries = {};
    EXPECT_NE(std::string::npos,
              problem(t.check(), "MIRVANDO_COM1 is not set")
                  .Why.find("until the idle timeout ends the call after 300 s"));
    // 0 switches the timeout off, so the same problem has to give another reason: the wait that
    // ended after 300 s above now goes on for ever.
    t.environment.entries = {"MIRVANDO_IDLE_TIMEOUT=0"};
    EXPECT_NE(std::string::npos, problem(t.check(), "MIRVANDO_COM1 is not set")
                                     .Why.find("for ever (MIRVANDO_IDLE_TIMEOUT is 0)"));
    // A lock wait of 0 has no end either, as the run's lock and its
    // temporary-file wait take it.
    t.environment.entries = {"MIRVANDO_LOCK_TIMEOUT=0"};
    const std::string text = t.check().Text;
    EXPECT_NE(std::string::npos,
              text.find("lock wait    0 (a wait for another node that is writing the list never "
                        "ends); MIRVANDO_LOCK_TIMEOUT=\"0\"")) << text;
  }
  {
    DoorFolder t;
    t.drop_count = 0;
    const CheckProblem missing = problem(t.check(), "the drop file \"DOOR.SYS\" is missing");
    // A copy keeps the drop file's name.
    EXPECT_NE(std::string::npos, missing.Fix.find("cp DOOR.SYS saved/), then check with mirvando "
                                                  "--check --dropfile saved/DOOR.SYS"))
        << missing.Fix;
    // Its message goes where a run's messages go: here the system log, as
    // MIRVANDO_COM1=stdio leaves no sysop's screen.
    EXPECT_NE(std::string::npos, missing.Why.find("in the system log (there is no sysop's screen: "
                                                  "MIRVANDO_COM1=stdio)"))
        << missing.Why;
  }
  {
    // A DOOR32.SYS saved under another name is read as a DOOR.SYS: named as
    // such, with a fix that keeps its name, and no fix for a DOOR.SYS.
    DoorFolder t;
    // The name does not end in DOOR32.SYS, so the file is read by the rules of a DOOR.SYS,
    // although its lines are those of the other kind. The check has to see from the content what
    // happened and name that as the problem.
    t.settings[2] = "door32.sys.saved";
    t.files.files["door32.sys.saved"] = "2\r\n7\r\n38400\r\nBBS\r\n1\r\nJane Q.\r\nJane\r\n30\r\n58\r\n1\r\n3\r\n";
    const CheckReport report = t.check();
    const CheckProblem saved =
        problem(report, "the drop file \"door32.sys.saved\" holds a DOOR32.SYS (a comm type in "
                        "line 1), but is read as a DOOR.SYS: its name is not DOOR32.SYS");
    EXPECT_NE(std::string::npos, saved.Fix.find("--dropfile saved/door32.sys")) << saved.Fix;
    EXPECT_EQ(std::string::npos, report.Text.find("COM1: to COM4: (capitals")) << report.Text;
    EXPECT_EQ(kCheckFailedExitStatus, report.ExitStatus);
  }
  {
    // Fifteen lines: the fix names the example installed with the door.
    DoorFolder t;
    t.settings_count = 15;
    const CheckReport report = t.check();
    const CheckProblem short_file = problem(report, "Mirvando.cfg holds 15 lines; a run needs 16");
    EXPECT_NE(std::string::npos,
              short_file.Fix.find("the commented example /usr/share/doc/mirvando/examples/"
                                  "Mirvando.cfg"))
        << short_file.Fix;
  }
  {
    DoorFolder t;
    // Taken from /srv/bbs/door, this leads to /srv/bbs/lists. The probe is told of the folder
    // under that full name, and the report has to give it without the "..".
    t.settings[3] = "../lists/LASTCALL.TXT";
    t.probe.folders.insert("/srv/bbs/lists");
    const CheckReport report = t.check();
    EXPECT_NE(std::string::npos,
              report.Text.find("\n  plain list   \"../lists/LASTCALL.TXT\": missing, the first run "
                               "makes it; folder \"/srv/bbs/lists\" can be written\n"))
        << report.Text;
  }
}

// A DOOR32.SYS is read as a run reads it: its values, the caller's line it
// names while MIRVANDO_COM1 is unset (and the sysop's screen stepping aside
// for it), and its own lines named in every fix.
TEST_F(DoorFolderCheckTest, Door32FileIsExplainedAsARunReadsIt) {
  // Each text has to be a whole line of the report, as a line end is put on both sides of it. The
  // order of the lines is not checked, and a text passed here must match the report before it is
  // wrapped for printing.
  const auto expectLines = [](const CheckReport& report, std::initializer_list<const char*> lines) {
    for (const char* line : lines) {
      EXPECT_NE(std::string::npos, report.Text.find(std::string("\n") + line + "\n"))
          << line << "\nin\n" << report.Text;
    }
  };
  {
    DoorFolder t;
    door32(t);
    const CheckReport report = t.check();
    expectLines(report,
                {"  drop file    \"node3/door32.sys\": a file, read as DOOR32.SYS (its name), can "
                 "be read (a run only reads it)",
                 "  local screen none (the drop file's line telnet:7)",
                 "  COM1  MIRVANDO_COM1 not set, so the drop file's line telnet:7: descriptor 7, the "
                 "telnet protocol on it, handed over by the BBS with each call (this check's own "
                 "process need not have it open)  <- this call's port",
                 "  DOOR32.SYS: comm type \"2\" (1), comm handle \"7\" (2), baud rate \"38400\" "
                 "(3), node \"3\" (11)",
                 "  real name \"Jane Q. Caller\" (6), alias \"Jane\" (7), level \"30\" (8), "
                 "emulation \"1\" (10)",
                 "  caller's line telnet:7 (DOOR32.SYS lines 1 and 2, as MIRVANDO_COM1 is not set)",
                 "  name \"Jane\", from \"\"",
                 "    UseLockedSpeed = no: whatever it says, the port opens at the locked speed, "
                 "DOOR32.SYS line 3",
                 "  level \"30\" (reads as 30), graphics word \"GR\", port word \"COM1:\", speed "
                 "\"38400\", locked speed \"38400\"",
                 "  device string \"COM1:38400,N,8,1,CS,DS,CD\": 38400 bps, parity N, 8 data bits, "
                 "1 stop bit"});
    EXPECT_EQ((std::vector<std::string>{"read Mirvando.cfg", "read node3/door32.sys"}),
              t.files.log);
  }
  {
    // MIRVANDO_COM1 wins, and the sysop's screen stays.
    DoorFolder t;
    door32(t);
    // A device on COM1 leaves the controlling terminal free as the local screen. With the variable
    // unset, the caller's line from the drop file takes the screen away, as the part above shows.
    t.environment.entries = {"MIRVANDO_COM1=/dev/ttyS0"};
    expectLines(t.check(),
                {"  local screen \"/dev/tty\" (the controlling terminal): a character device, "
                 "can be read and written",
                 "  COM1  MIRVANDO_COM1=/dev/ttyS0, a character device, can be read and written  "
                 "<- this call's port",
                 "  caller's line: the one MIRVANDO_COM1 names, which wins over DOOR32.SYS lines 1 "
                 "and 2"});
  }
  // Runs a new check at each call and gives the advice for the first problem whose text starts
  // with `what`. The folder is passed without const because check() writes its files. An empty
  // text comes back when nothing matches, after the failure is recorded.
  const auto fix = [](DoorFolder& t, const std::string& what) {
    const CheckReport report = t.check();
    for (const CheckProblem& found : report.Problems) {
      if (found.What.find(what) == 0) {
        return found.Fix;
      }
    }
    ADD_FAILURE() << what << " not named in\n" << report.Text;
    return std::string();
  };
  DoorFolder fast;
  door32(fast, "2\n7\n115200 bps\nBBS\n1\nJane Q.\nJane\nUser\n58\n1\n3\n");
  fast.settings[5] = "255";
  const std::string speed_fix = fix(fast, "the device string");
  EXPECT_NE(std::string::npos,
            speed_fix.find("have the BBS write the baud rate in DOOR32.SYS line 3 as plain digits"))
      << speed_fix;
  EXPECT_EQ(std::string::npos, speed_fix.find("line 14")) << speed_fix;
  EXPECT_NE(std::string::npos, fix(fast, "the caller's level").find("in DOOR32.SYS line 8"));
  // A copy of a DOOR32.SYS under another name would be read as a DOOR.SYS.
  DoorFolder gone;
  door32(gone);
  gone.files.files.clear();
  EXPECT_NE(std::string::npos,
            fix(gone, "the drop file").find("mirvando --check --dropfile saved/door32.sys"));
}

// The caller's line and charset a run takes, in words.
TEST_F(DoorFolderCheckTest, TelnetLineAndCallerCharsetAreExplained) {
  // Entries are added to the variables of the good folder and do not replace them. MIRVANDO_COM1
  // therefore stays on stdio, and the rows about COM2 describe a port that is not this call's.
  struct Row {
    std::vector<std::string> Entries;
    const char* Line;
  };
  const Row rows[] = {
      {{"MIRVANDO_COM2=telnet:5"},
       "  COM2  MIRVANDO_COM2=telnet:5: descriptor 5, the telnet protocol on it, handed over by "
       "the BBS"},
      {{"MIRVANDO_COM2=fd:5"}, "  COM2  MIRVANDO_COM2=fd:5: descriptor 5, handed over by the BBS"},
      {{}, "  caller's charset cp437: the bytes of the list files as they are; "
           "MIRVANDO_CALLER_CHARSET not set"},
      {{"MIRVANDO_CALLER_CHARSET=UTF8"},
       "  caller's charset utf-8: each byte above 127 as its UTF-8 form; "
       "MIRVANDO_CALLER_CHARSET=\"UTF8\""},
      {{"MIRVANDO_CALLER_CHARSET=ascii"},
       "  caller's charset us-ascii: no byte above 127: frame and line characters as +, -, = "
       "and |, others as ?; MIRVANDO_CALLER_CHARSET=\"ascii\""},
      {{"MIRVANDO_CALLER_CHARSET=latin1"},
       "  caller's charset cp437: the bytes of the list files as they are; "
       "MIRVANDO_CALLER_CHARSET=\"latin1\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Line);
    DoorFolder t;
    t.environment.entries.insert(t.environment.entries.end(), row.Entries.begin(),
                                 row.Entries.end());
    const CheckReport report = t.check();
    EXPECT_NE(std::string::npos, report.Text.find(std::string("\n") + row.Line + "\n"))
        << report.Text;
  }
}

TEST_F(DoorFolderCheckTest, ComThreeFindsItsDeviceFromTheDefinitionFile) {
  // The port word and the empty environment together force the check to look in Com3.Def. The file
  // gives 0x3EC and 0x3EE, which the report prints as 1004 and 1006, with the UART 4 below the
  // first, at 0x3E8. The fake finds the device under the first address, and /dev/ttyS5 differs
  // from the usual /dev/ttyS2, so the result cannot come from the default.
  drop[1] = "COM3:";
  environment.entries = {};
  files.files["Com3.Def"] = "&H3EC, &H3EE\r\n";
  probe.uarts[0x3EC] = "/dev/ttyS5";
  probe.paths["/dev/ttyS5"] = state(PathKind::Device, true, true);
  const CheckReport report = check();
  EXPECT_NE(std::string::npos,
            report.Text.find("\n  COM3  MIRVANDO_COM3 not set: /dev/ttyS5, a character device, "
                             "can be read and written; Com3.Def gives 1004 and 1006 (UART at "
                             "0x3E8)  <- this call's port\n"))
      << report.Text;
  // One problem and no other: the definition file and the device are in order, and what is left is
  // the warning that the port was found without its variable.
  ASSERT_EQ(1u, report.Problems.size()) << report.Text;
  EXPECT_EQ("MIRVANDO_COM3 is not set, so COM3 is /dev/ttyS5", report.Problems[0].What);
}

TEST_F(DoorFolderCheckTest, ShortSettingsFileListsTheLinesItHolds) {
  settings_count = 14;
  const CheckReport report = check();
  EXPECT_NE(std::string::npos, report.Text.find("\n14  \"N\"\n15  (missing)  BbsTypeNumber\n"
                                                "16  (missing)  QuietLevelText\n"))
      << report.Text;
  // A run stops at the settings, so the drop file is not even looked at.
  EXPECT_EQ(std::vector<std::string>{"read Mirvando.cfg"}, files.log);
  EXPECT_EQ(kCheckFailedExitStatus, report.ExitStatus);
}

TEST_F(DoorFolderCheckTest, BytesOfTheFilesAreShownVisibly) {
  // A tab has to be shown as ^I, the byte 1 as ^A and the byte 0xCD as \xCD. A backslash from the
  // file is shown as it is, not doubled, so the two in a row in the expected line are the one from
  // the file and the one that begins \xCD. The name starts after the file's backslash.
  settings[1] = "BBS\\\xcd\tNight\x01";
  const CheckReport report = check();
  EXPECT_NE(std::string::npos,
            report.Text.find("\n 1  \"BBS\\\\xCD^INight^A\"\n"
                             "    BbsName = \"\\xCD^INight^A\" ends the title line\n"))
      << report.Text;
}

// --dropfile: the check reads the drop file a run with the same command line
// reads, whatever settings line 2 says.
TEST_F(DoorFolderCheckTest, DropFileOptionIsTheDropFileLookedAt) {
  // Without the option this line fails a run, as the path is empty once the comment is cut. The
  // option has to win over it, and so the report must not complain of the empty path.
  settings[2] = "  ; none";
  files.files["saved/DOOR.SYS"] = testing::numberedLines(
      {{1, "COM1:"}, {2, "38400"}, {3, "8"}, {10, "Saved Caller"}, {15, "30"}, {20, "GR"}}, 29);
  // The test does not go through check(), so it has to write the settings itself. No DOOR.SYS is
  // written in the folder, and the caller's name differs from the usual one, so "Saved Caller" in
  // the report can come from the file named by the option alone.
  files.files["Mirvando.cfg"] = testing::numberedLines(settings, settings_count);
  const CheckReport saved =
      checkDoorFolder({files, locks, environment, probe, std::string("saved/DOOR.SYS")});
  EXPECT_NE(std::string::npos, saved.Text.find("  drop file    \"saved/DOOR.SYS\" (--dropfile): "))
      << saved.Text;
  EXPECT_NE(std::string::npos, saved.Text.find("  name \"Saved Caller\""));
  EXPECT_EQ(std::string::npos, saved.Text.find("DropFilePath) is empty"));

  const CheckReport missing =
      checkDoorFolder({files, locks, environment, probe, std::string("node9/DOOR.SYS")});
  EXPECT_NE(std::string::npos, missing.Text.find("the drop file \"node9/DOOR.SYS\" is missing"));
  EXPECT_EQ(kCheckFailedExitStatus, missing.ExitStatus);
}

}  // namespace
}  // namespace mirvando

namespace mirvando {
namespace {

// The report as printed: no line past 100 columns; a line broken goes on
// under its text (after "why: ", "FAILS A RUN: ", or two columns in), and a
// word longer than a line (a long path) stays whole.
TEST(CheckReportPrinted, LinesFit100ColumnsAndGoOnUnderTheirText) {
  // Two of these words can never share a line of 100 columns: 60 + 1 + 60 is 121. Each case with
  // two of them therefore breaks at the blank between them. The path below is 121 characters long
  // and does not fit even on a line of its own.
  const std::string words(60, 'w');
  const std::string path = "/" + std::string(120, 'p');
  struct PrintCase {
    const char* Name;
    std::string Line;
    std::string Printed;
  };
  // The last case is exactly full: 7 columns for "  name ", then 46, a blank, 23, one accented
  // letter and 22 make 100. That letter takes two bytes, so counting bytes would give 101 and
  // break a line that fits.
  const PrintCase cases[] = {
      {"short line", "  colour list  \"a\": missing", "  colour list  \"a\": missing\n"},
      {"why line", "    why: " + words + " " + words,
       "    why: " + words + "\n         " + words + "\n"},
      {"problem line", "  FAILS A RUN: " + words + " " + words,
       "  FAILS A RUN: " + words + "\n               " + words + "\n"},
      {"plain line", "  local screen " + words + " " + words,
       "  local screen " + words + "\n    " + words + "\n"},
      {"a word longer than a line", "  drop file    " + path + " x",
       "  drop file\n    " + path + "\n    x\n"},
      {"UTF-8 counts one column a character",
       "  name " + std::string(46, 'a') + " " + std::string(23, 'x') + "\xc3\xab" + std::string(22, 'x'),
       "  name " + std::string(46, 'a') + " " + std::string(23, 'x') + "\xc3\xab" +
           std::string(22, 'x') + "\n"},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Printed, wrappedReport(c.Line + "\n"));
  }
  // A whole report: every line fits, and nothing but blanks and line ends
  // is changed.
  DoorFolder t;
  // A local call without a screen fails the run, and "1m" is a surprise, so the report holds
  // problem lines of both kinds with their reasons, and long ones among them.
  t.drop[1] = "COM0:";
  t.environment.entries = {"MIRVANDO_LOCAL=none", "MIRVANDO_IDLE_TIMEOUT=1m"};
  const std::string text = t.check().Text;
  const std::string printed = wrappedReport(text);
  // Each round measures from the character after one line end up to the next. This counts bytes,
  // which equal columns as long as the report is plain ASCII, and no single word in it may be
  // longer than a line.
  std::size_t start = 0;
  for (std::size_t end = printed.find('\n'); end != std::string::npos;
       start = end + 1, end = printed.find('\n', start)) {
    EXPECT_LE(end - start, kReportWidth) << printed.substr(start, end - start);
  }
  // Turns line ends into blanks and leaves one blank of each run. Two texts that differ in where
  // they break and how far they are indented become equal, while a lost, added or changed word
  // still shows.
  const auto squeezed = [](std::string s) {
    std::string out;
    for (char c : s) {
      if (c == '\n' || c == ' ') {
        c = ' ';
        if (!out.empty() && out.back() == ' ') {
          continue;
        }
      }
      out += c;
    }
    return out;
  };
  EXPECT_EQ(squeezed(text), squeezed(printed));
}

// A value with a unit: the fix offers the seconds it most likely meant, and
// the why tells that a run notes it.
TEST(CheckLimits, AValueWithAUnitGetsTheSecondsItMeant) {
  // The blank after each number keeps "=5 " from matching "=50". The units multiply: 2h is 2 x
  // 3600 = 7200. An unknown unit leaves the number as it is, and a value without digits or with
  // seven of them gets the default of 300. 999999 x 3600 is 3599996400, above the 2147483647 that
  // a signed 32-bit number can hold.
  const std::pair<const char*, const char*> cases[] = {
      {"5s", "=5 "},       {"1m", "=60 "},   {"2h", "=7200 "},
      {"abc", "=300 "},    {"7x", "=7 "},    {"1234567s", "=300 "},
      // Past a 32-bit long: the hours of six digits still come out whole.
      {"999999h", "=3599996400 "}};
  for (const auto& [value, fix] : cases) {
    SCOPED_TRACE(value);
    DoorFolder t;
    // Added behind MIRVANDO_COM1=stdio, which has to stay: it leaves no local screen, and the
    // reason checked at the end says that a run makes its note in the system log.
    t.environment.entries.push_back(std::string("MIRVANDO_IDLE_TIMEOUT=") + value);
    const CheckReport report = t.check();
    const CheckProblem* found = nullptr;
    for (const CheckProblem& problem : report.Problems) {
      // Searching backwards from position 0 can match at the very start and nowhere else. The
      // value is left out of the text, so one search serves all the cases.
      if (problem.What.rfind("MIRVANDO_IDLE_TIMEOUT is ", 0) == 0) {
        found = &problem;
      }
    }
    ASSERT_NE(nullptr, found) << report.Text;
    EXPECT_NE(std::string::npos, found->Fix.find(std::string("MIRVANDO_IDLE_TIMEOUT") + fix))
        << found->Fix;
    EXPECT_NE(std::string::npos, found->Why.find("notes it in the system log")) << found->Why;
  }
}

}  // namespace
}  // namespace mirvando

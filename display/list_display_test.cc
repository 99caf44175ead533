/*
 * Runs ListDisplay through a real DoorLink and ErrorTrap over a fake serial port, terminal and
 * file system, and compares the exact bytes that reach the caller and the local screen. A test
 * fills in the list text and the caller's keys, then calls runPass, which enters through
 * maybeShowList as a whole pass would. The fakes keep what was sent, so tests that loop over cases
 * reset the line, and where needed the screen or StopFlag, before each run. Hang-up tests call
 * maybeShowList directly instead, because they expect SessionEnds to come out of it.
 */
#include "display/list_display.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "errors/error_trap.h"
#include "link/door_link.h"
#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

using testing::FakeFileSystem;
using testing::FakeSerialPorts;
using testing::FakeTerminal;

// Both prompts are spelled out again because the display's own constants are private to its source
// file; a change of wording there must be repeated here.
const std::string kMore = "MORE;(S)top,  or Continue.. ";
const std::string kEnd = "                 End of list,  Press Any Key to Continue.. ";
const std::string kAnsiClear = "\x1b[2J";
const std::string kFormFeed = "\x0c";
const std::string kColourPath = "LastCall.ans";
const std::string kPlainPath = "LastCall.txt";

// The sysop's terminal, noting the section the run is in whenever the
// display waits for a key or clears the screen.
class SectionNotingTerminal : public FakeTerminal {
 public:
  // The note is taken before the base call, so it holds the section in force when the wait began.
  std::string waitKey() override {
    notes.push_back("wait " + std::to_string(section()));
    return FakeTerminal::waitKey();
  }
  void clear() override {
    notes.push_back("clear " + std::to_string(section()));
    FakeTerminal::clear();
  }
  // Gives -1 until the fixture's constructor body points it at the trap, which is built after the
  // terminal.
  std::function<int()> section = [] { return -1; };
  std::vector<std::string> notes;
};

struct Trapped {
  Handler TakenBy;
  TrappedError Error;
};

// Lines "line 1" ... "line n", each ending in CR LF.
std::string numberedList(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    text += "line " + std::to_string(n) + "\r\n";
  }
  return text;
}

// Member order matters: the trap's callback uses `trapped`, the link is built from the ports,
// terminal, files and trap, and the display is built from the link, files and trap. Each must be
// declared after what it refers to.
class ListDisplayTest : public ::testing::Test {
 protected:
  ListDisplayTest() {
    terminal.section = [this] { return trap.sectionNumber(); };
    request.HistoryPath = kColourPath;
    request.PlainListPath = kPlainPath;
    request.ShowToCaller = true;
    // Several tests write these codes out as literals in their list text, so a change here must be
    // carried into them.
    request.DisplayCode1 = "\x05\x10";
    request.DisplayCode2 = "\x02";
    request.Link.PortWord = "COM1:";
    request.Link.Speed = "2400";
    request.Link.DataFormat = "8";
    request.GraphicsMode = "GR";
    // Every byte the caller sends is given by the test.
    ports.line.hang_up_when_idle = false;
    // The list is read in small parts, so lines and CR LFs fall across them.
    files.part_size = 7;
  }

  // With this port word the link reports local mode, so the display leaves the modem alone and
  // waits on the terminal's keys.
  void goLocal() { request.Link.PortWord = "COM0:"; }

  // The pass as the driver runs it: error-log handler armed, section 500.
  std::optional<Trapped> runPass(ListPass pass) {
    trap.armHandler(Handler::ErrorLogHandler);
    trap.setSectionNumber(section::kListWrite);
    trap.guard([&] { display.maybeShowList(pass, request); });
    // `trapped` is never cleared, so within one test an error from an earlier run would be
    // returned again by later ones.
    if (trapped.empty()) {
      // A pass without an error must leave the section as it found it, which shows that each
      // SectionScope opened during the display was undone.
      EXPECT_EQ(section::kListWrite, trap.sectionNumber());
      return std::nullopt;
    }
    return trapped.back();
  }

  void callerKeys(const std::string& keys) {
    for (char key : keys) {
      // Going through unsigned char keeps bytes above 127 from turning negative where char is
      // signed.
      ports.line.incoming.push_back(static_cast<unsigned char>(key));
    }
  }

  // The bytes a remote colour-pass caller gets for lines 1 to `count` of a
  // numbered list, with a continuing answer at each MORE prompt after the
  // lines of `prompts_after`.
  static std::string remoteColourStream(int count, const std::set<int>& prompts_after) {
    // The first CR is the carrier test made when the link opens; the clearing text and its CR
    // follow from startDisplay.
    std::string stream = "\r" + kAnsiClear + "\r";
    for (int n = 1; n <= count; ++n) {
      stream += "line " + std::to_string(n) + "\n\r";
      if (prompts_after.count(n) != 0) {
        // In order: the carrier test's CR, the prompt with its own leading CR, the second carrier
        // test's CR after the answer, then the CR, 1E, 08 that go back over the prompt line.
        stream += "\r\r" + kMore + "\r\r\x1e\x08";
      }
    }
    // The tail is the carrier test's CR, the end prompt on a new line, and the closing clear.
    // Tests that end early cut this tail off by its length.
    return stream + "\r\n\r" + kEnd + kAnsiClear + "\r";
  }

  FakeSerialPorts ports;
  SectionNotingTerminal terminal;
  FakeFileSystem files;
  std::vector<Trapped> trapped;
  ErrorTrap trap{[this](Handler handler, const TrappedError& error) {
    trapped.push_back({handler, error});
  }};
  DoorLink link{ports, terminal, files, trap,
                {[this] { trap.armHandler(Handler::PortDefinitionHandler); },
                 [this] { trap.armHandler(Handler::ErrorLogHandler); }}};
  ListDisplay display{link, files, trap};
  ShowRequest request;
};

TEST_F(ListDisplayTest, RemoteGraphicsCallerGetsEveryByteInOrder) {
  // The line holds a display code and the clearing text but equals neither full marker, so the
  // console gets it as text instead of a direct clear.
  const std::string first = kAnsiClear + "\x1b[s\x02\x1b[u           ";
  files.files[kColourPath] = first + "\r\n\r\nTitle\r\n\r\n";
  callerKeys("x");
  EXPECT_EQ(std::nullopt, runPass(ListPass::Colour));

  const std::string shown = "\r" + kAnsiClear + "\r" + first + "\n\r" + "\n\r" + "Title\n\r" +
                            "\n\r" + "\r" + "\n\r" + kEnd;
  EXPECT_EQ(shown + kAnsiClear + "\r", ports.line.sent);
  EXPECT_EQ(shown, ports.line.flushed);  // all of it reached the caller before the wait
  // A console line ends in CR CR LF because the display writes a CR of its own before the
  // console's line end.
  EXPECT_EQ(kAnsiClear + "\r\n" + first + "\r\r\n" + "\r\r\n" + "Title\r\r\n" + "\r\r\n" + "\n" +
                kEnd + kAnsiClear + "\r\n" + "<CLS>",
            terminal.screen);
  EXPECT_FALSE(display.StopFlag);
  EXPECT_FALSE(link.consoleOpen());
  EXPECT_EQ(0, terminal.key_waits);  // the local keyboard is not read for a caller
  // One entry although the list goes out in parts of 7 bytes: the file is opened once.
  EXPECT_EQ((std::vector<std::string>{"read " + kColourPath}), files.log);
}

TEST_F(ListDisplayTest, RemotePlainCallerGetsFormFeedsAndTheFirstLineClearsLocally) {
  request.GraphicsMode = "NG";
  // The plain list's first line is whichever display code the settings put
  // there, then the form feed.
  for (const std::string& code : {request.DisplayCode1, request.DisplayCode2}) {
    SCOPED_TRACE(::testing::PrintToString(code));
    ports.line = {};
    ports.line.hang_up_when_idle = false;
    terminal.screen.clear();
    const std::string first = code + kFormFeed;
    files.files[kPlainPath] = first + "\r\n\r\nTitle\r\n\r\n";
    callerKeys("x");
    EXPECT_EQ(std::nullopt, runPass(ListPass::Plain));

    // The form feed is sent twice at the end: once for a remote plain caller in "NG" mode, and
    // once more as the clearing text sent to every remote caller.
    EXPECT_EQ("\r" + kFormFeed + "\r" + first + "\n\r" + "\n\r" + "Title\n\r" + "\n\r" + "\r" +
                  "\n\r" + kEnd + kFormFeed + "\r" + kFormFeed + "\r",
              ports.line.sent);
    // The plain pass writes no clearing text to the console at the start, so the screen begins
    // with the empty line and direct clear made when the first line is recognised.
    EXPECT_EQ("\r\n<CLS>\r\r\nTitle\r\r\n\r\r\n\n" + kEnd + "<CLS>", terminal.screen);
  }
}

TEST_F(ListDisplayTest, OnlyTheRemoteCodeRecognisesTheFirstLineInTheColourPass) {
  // Both lines are marker and clearing text, but the colour pass compares only with DisplayCode2.
  // The first therefore clears the screen and the second is printed as it stands.
  files.files[kColourPath] = "\x02" + kAnsiClear + "\r\n\x05\x10" + kAnsiClear + "\r\n";
  callerKeys("x");
  EXPECT_EQ(std::nullopt, runPass(ListPass::Colour));
  EXPECT_EQ(kAnsiClear + "\r\n" + "\r\n<CLS>" + "\x05\x10" + kAnsiClear + "\r\r\n" + "\n" + kEnd +
                kAnsiClear + "\r\n<CLS>",
            terminal.screen);
}

TEST_F(ListDisplayTest, MorePromptAfterLine29ThenEvery21Lines) {
  struct Case {
    int lines;
    std::set<int> prompts_after;
  };
  // The counts sit on and beside each page edge: 29, then 29 + 21 = 50, then 50 + 21 = 71.
  const Case cases[] = {
      {1, {}},        {28, {}},       {29, {29}},         {30, {29}},         {49, {29}},
      {50, {29, 50}}, {51, {29, 50}}, {71, {29, 50, 71}}, {72, {29, 50, 71}},
  };
  // A list that ends right after a prompt's line still gets the prompt,
  // then the end-of-list prompt.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines");
    ports.line = {};
    ports.line.hang_up_when_idle = false;
    files.files[kColourPath] = numberedList(c.lines);
    // One key for each MORE prompt and one for the end prompt; the empty queue checked below
    // proves that no wait was skipped.
    callerKeys(std::string(c.prompts_after.size(), 'x') + "x");
    EXPECT_EQ(std::nullopt, runPass(ListPass::Colour));
    EXPECT_EQ(remoteColourStream(c.lines, c.prompts_after), ports.line.sent);
    EXPECT_TRUE(ports.line.incoming.empty());
    EXPECT_FALSE(display.StopFlag);
  }
}

TEST_F(ListDisplayTest, RemoteMorePromptOnTheConsole) {
  files.files[kColourPath] = numberedList(30);
  callerKeys("xx");
  EXPECT_EQ(std::nullopt, runPass(ListPass::Colour));
  std::string expected = kAnsiClear + "\r\n";
  for (int n = 1; n <= 29; ++n) {
    expected += "line " + std::to_string(n) + "\r\r\n";
  }
  // For a remote caller the console gets the same go-back bytes as the modem, not the overwriting
  // blanks used in local mode, and the caller's key is not echoed.
  expected += kMore + "\r\x1e\x08" + "line 30\r\r\n" + "\n" + kEnd + kAnsiClear + "\r\n<CLS>";
  EXPECT_EQ(expected, terminal.screen);
}

TEST_F(ListDisplayTest, StopAnswerEndsTheDisplayWithoutTheEndPrompt) {
  for (char answer : {'s', 'S'}) {
    SCOPED_TRACE(std::string(1, answer));
    ports.line = {};
    ports.line.hang_up_when_idle = false;
    terminal.screen.clear();
    // The display never clears this flag itself. Left set, it would end the next run at its first
    // MORE prompt whatever the answer.
    display.StopFlag = false;
    files.files[kColourPath] = numberedList(40);
    callerKeys(std::string(1, answer));
    EXPECT_EQ(std::nullopt, runPass(ListPass::Colour));
    EXPECT_TRUE(display.StopFlag);

    std::string expected = remoteColourStream(29, {29});
    expected.resize(expected.size() - (std::string("\r\n\r") + kEnd + kAnsiClear + "\r").size());
    // Stopping skips the end prompt but still goes through closeDisplay, so the caller's screen is
    // cleared.
    EXPECT_EQ(expected + kAnsiClear + "\r", ports.line.sent);
    EXPECT_EQ(std::string::npos, terminal.screen.find("line 30"));
    EXPECT_EQ(std::string::npos, terminal.screen.find("End of list"));
    EXPECT_EQ(kMore + "\r\x1e\x08" + kAnsiClear + "\r\n<CLS>",
              terminal.screen.substr(terminal.screen.find(kMore)));
  }
}

TEST_F(ListDisplayTest, OtherAnswersContinue) {
  // Only S in either case stops. The set includes a zero byte, a byte above 127 and 't', the
  // letter next to 's'; they are ints so that they enter the queue unchanged.
  for (int answer : {int{'x'}, int{'q'}, int{'\r'}, int{' '}, 0x00, 0xE1, 's' + 1}) {
    SCOPED_TRACE(answer);
    ports.line = {};
    ports.line.hang_up_when_idle = false;
    files.files[kColourPath] = numberedList(30);
    ports.line.incoming = {answer, 'x'};
    EXPECT_EQ(std::nullopt, runPass(ListPass::Colour));
    EXPECT_FALSE(display.StopFlag);
    EXPECT_EQ(remoteColourStream(30, {29}), ports.line.sent);
  }
}

TEST_F(ListDisplayTest, HangUpAtMorePromptEndsTheSessionAndSendsNothingMore) {
  files.files[kColourPath] = numberedList(40);
  ports.line.hang_up_when_idle = true;
  trap.armHandler(Handler::ErrorLogHandler);
  // Called without trap.guard, so the exception reaches the test itself.
  EXPECT_THROW(display.maybeShowList(ListPass::Colour, request), SessionEnds);
  EXPECT_FALSE(display.StopFlag);
  // No prompt is passed in, since the helper would add the bytes that follow an answer, and here
  // none comes.
  std::string expected = remoteColourStream(29, {});
  expected.resize(expected.size() - (std::string("\r\n\r") + kEnd + kAnsiClear + "\r").size());
  // The carrier test before the prompt, then the prompt, whose wait meets
  // the hang-up: nothing follows.
  EXPECT_EQ(expected + "\r" + "\r" + kMore, ports.line.sent);
  EXPECT_EQ(std::string::npos, terminal.screen.find("line 30"));
  // The exception leaves showList before closeDisplay, so this last clear belongs to the ending of
  // the session.
  EXPECT_EQ("<CLS>", terminal.screen.substr(terminal.screen.size() - 5));
}

TEST_F(ListDisplayTest, HangUpAtEndOfListPromptEndsTheSession) {
  files.files[kColourPath] = numberedList(3);
  ports.line.hang_up_when_idle = true;
  trap.armHandler(Handler::ErrorLogHandler);
  EXPECT_THROW(display.maybeShowList(ListPass::Colour, request), SessionEnds);
  std::string expected = remoteColourStream(3, {});
  // Only the closing clear is cut off: the end prompt had already gone out when its wait met the
  // hang-up.
  expected.resize(expected.size() - (std::string(kAnsiClear) + "\r").size());
  EXPECT_EQ(expected, ports.line.sent);
}

TEST_F(ListDisplayTest, LocalGraphicsDisplayUsesOnlyTheConsoleAndKeyboard) {
  goLocal();
  files.files[kColourPath] = numberedList(30);
  // The length is given because the string starts with a zero byte. Its S does not count as a
  // stop, as the key is two characters long.
  terminal.keys = {std::string("\0S", 2), "x"};  // an extended key continues
  EXPECT_EQ(std::nullopt, runPass(ListPass::Colour));
  EXPECT_TRUE(ports.opens.empty());
  EXPECT_EQ("", ports.line.sent);
  EXPECT_EQ(2, terminal.key_waits);
  EXPECT_TRUE(terminal.keys.empty());
  std::string expected = kAnsiClear + "\r\n";
  for (int n = 1; n <= 29; ++n) {
    expected += "line " + std::to_string(n) + "\r\r\n";
  }
  // No clearing text precedes the final clear: closeDisplay writes it to the console in the colour
  // pass only for a remote caller.
  expected += kMore + "\r     \x18     \x18\r" + "line 30\r\r\n" + "\n" + kEnd + "<CLS>";
  EXPECT_EQ(expected, terminal.screen);
}

TEST_F(ListDisplayTest, LocalPlainDisplay) {
  goLocal();
  request.GraphicsMode = "NG";
  files.files[kPlainPath] = "\x02" + kFormFeed + "\r\n" + numberedList(29);
  terminal.keys = {"s"};
  EXPECT_EQ(std::nullopt, runPass(ListPass::Plain));
  EXPECT_TRUE(display.StopFlag);
  std::string expected = "\r\n<CLS>";
  for (int n = 1; n <= 28; ++n) {
    expected += "line " + std::to_string(n) + "\r\r\n";
  }
  expected += kMore + "\r\n" + kFormFeed + "\r\n<CLS>";
  EXPECT_EQ(expected, terminal.screen);
  EXPECT_EQ(1, terminal.key_waits);
}

TEST_F(ListDisplayTest, LocalWaitWithoutKeyboardDoesNotHang) {
  goLocal();
  terminal.has_screen = false;
  files.files[kColourPath] = numberedList(60);
  EXPECT_EQ(std::nullopt, runPass(ListPass::Colour));
  EXPECT_FALSE(display.StopFlag);
  EXPECT_EQ(3, terminal.key_waits);  // two MORE prompts and the end of the list
}

TEST_F(ListDisplayTest, KeyWaitsAndClearingRunInTheirSections) {
  goLocal();
  files.files[kColourPath] = "\x02" + kAnsiClear + "\r\n" + numberedList(29);
  terminal.keys = {"x", "x"};
  EXPECT_EQ(std::nullopt, runPass(ListPass::Colour));
  // The first-line clear and the MORE wait run under the display section, 910. The end prompt's
  // wait and closeDisplay each open the list-write section, 500, inside it.
  EXPECT_EQ((std::vector<std::string>{"clear 910", "wait 910", "wait 500", "clear 500"}),
            terminal.notes);
}

TEST_F(ListDisplayTest, MissingListFileIsLoggedUnderTheDisplaySection) {
  callerKeys("");
  std::optional<Trapped> got = runPass(ListPass::Colour);
  ASSERT_TRUE(got);
  EXPECT_EQ(Handler::ErrorLogHandler, got->TakenBy);
  EXPECT_EQ(ErrorNumber::FileNotFound, got->Error.Number);
  EXPECT_EQ(section::kDisplay, got->Error.Section);
  EXPECT_EQ("\r", ports.line.sent);  // only the carrier test of the opening
  // The file is opened before the console and before any clearing text, so a failed open leaves
  // both screens untouched.
  EXPECT_EQ("", terminal.screen);
  EXPECT_FALSE(link.consoleOpen());
}

TEST_F(ListDisplayTest, NoLinkForQuietCallerOrWhenNotShown) {
  files.files[kColourPath] = numberedList(3);
  files.files[kPlainPath] = numberedList(3);
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant == 0 ? "quiet caller" : "not shown to callers");
    // Each variant trips just one of the two conditions: first quiet but shown, then not quiet but
    // not shown.
    request.QuietCaller = variant == 0;
    request.ShowToCaller = variant == 0;
    for (ListPass pass : {ListPass::Colour, ListPass::Plain}) {
      EXPECT_EQ(std::nullopt, runPass(pass));
    }
  }
  EXPECT_TRUE(ports.opens.empty());
  EXPECT_EQ("", ports.line.sent);
  EXPECT_EQ("", terminal.screen);
  EXPECT_TRUE(files.log.empty());
}

TEST_F(ListDisplayTest, EachPassOpensTheLinkButShowsOnlyTheCallersList) {
  struct Case {
    const char* graphics;
    bool colour_shown;
    bool plain_shown;
  };
  // The graphics word is compared exactly, so lower case or a trailing blank shows nothing in
  // either pass.
  const Case cases[] = {
      {"GR", true, false},  {"NG", false, true},  {"", false, false},
      {"gr", false, false}, {"7E", false, false}, {"NG ", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graphics);
    // Closes the port left open by the previous case before the counters are reset; otherwise that
    // close would be counted in this case.
    link.closeModem();
    ports.line = {};
    ports.line.hang_up_when_idle = false;
    files.log.clear();
    request.GraphicsMode = c.graphics;
    files.files[kColourPath] = numberedList(1);
    files.files[kPlainPath] = numberedList(1);
    callerKeys(std::string((c.colour_shown ? 1 : 0) + (c.plain_shown ? 1 : 0), 'x'));

    EXPECT_EQ(std::nullopt, runPass(ListPass::Colour));
    EXPECT_EQ(c.colour_shown ? 1u : 0u, files.log.size());
    std::string after_colour = ports.line.sent;
    EXPECT_EQ(c.colour_shown, after_colour != "\r");

    EXPECT_EQ(std::nullopt, runPass(ListPass::Plain));
    // The link is opened in both passes, shown or not, and the second opening first closes the
    // port of the first: two opens, one close.
    EXPECT_EQ(2, ports.line.opens);
    EXPECT_EQ(1, ports.line.closes);
    if (c.plain_shown) {
      EXPECT_EQ((std::vector<std::string>{"read " + kPlainPath}), files.log);
    } else {
      EXPECT_EQ(after_colour + "\r", ports.line.sent);  // the second opening's CR alone
    }
  }
}

}  // namespace
}  // namespace mirvando

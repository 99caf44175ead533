/*
 * Pins the error texts character for character, since blanks, line ends and punctuation are part
 * of the format. Tables of cases drive the log entry and the number format, with the expected text
 * as the trace so that a failure names its case. The system log line and the local messages are
 * compared one by one.
 */
#include "errors/error_log.h"

#include <gtest/gtest.h>

#include <climits>

namespace mirvando {
namespace {

TEST(ErrorLog, EntryHasSignBlanksAndTheHintOfItsSection) {
  struct Case {
    ErrorNumber Number;
    int Section;
    const char* Expected;
  };
  // Sections 500 and 700 bring a hint line; 600, 910 and 400 show that other sections end after
  // the first CR LF.
  const Case cases[] = {
      {ErrorNumber::PermissionDenied, 500,
       "Error  70 at line # 500 \r\n(Possibly in use on other Node ?)\r\n"},
      {ErrorNumber::FileNotFound, 700, "Error  53 at line # 700 \r\n(Could not open Modem)\r\n"},
      {ErrorNumber::IllegalFunctionCall, 600, "Error  5 at line # 600 \r\n"},
      {ErrorNumber::FileNotFound, 910, "Error  53 at line # 910 \r\n"},
      {ErrorNumber::OutOfMemory, 400, "Error  7 at line # 400 \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expected);
    EXPECT_EQ(c.Expected, errorLogEntry(c.Number, c.Section));
  }
}

// Every int, the ends of its range included, where long is 32 bits as well.
TEST(ErrorLog, NumberHasItsSignOrABlankAndOneBlankAfter) {
  struct Case {
    int Number;
    const char* Expected;
  };
  // INT_MIN is the case that needs the wider type: its magnitude, 2147483648, is one more than
  // INT_MAX.
  const Case cases[] = {
      {0, " 0 "},
      {53, " 53 "},
      {-1, "-1 "},
      {INT_MAX, " 2147483647 "},
      {INT_MIN + 1, "-2147483647 "},
      {INT_MIN, "-2147483648 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expected);
    EXPECT_EQ(c.Expected, signedNumberText(c.Number));
  }
}

TEST(ErrorLog, SystemLogLineLeavesOutWhatItIsNotGiven) {
  EXPECT_EQ("error 53 (File not found) in section 200: read DOOR.SYS: No such file or directory"
            " -- nothing recorded",
            systemLogLine(ErrorNumber::FileNotFound, 200, "read DOOR.SYS: No such file or directory",
                          "nothing recorded"));
  // An empty detail drops its ": " as well, so the section number runs straight into the outcome.
  EXPECT_EQ("error 7 (Out of memory) in section 0 -- exit 255",
            systemLogLine(ErrorNumber::OutOfMemory, 0, "", "exit 255"));
  // The other way round: without an outcome the line ends at the detail, with no " -- " left over.
  EXPECT_EQ("error 24 (Device timeout) in section 700: open /dev/ttyS0: CTS stayed off",
            systemLogLine(ErrorNumber::DeviceTimeout, 700, "open /dev/ttyS0: CTS stayed off", ""));
}

TEST(ErrorLog, LocalMessagesAreExact) {
  const std::vector<std::string> settings = settingsMessage();
  ASSERT_EQ(5u, settings.size());
  EXPECT_EQ(std::string(41, '-'), settings[0]);
  EXPECT_EQ("Something is WRONG with  MIRVANDO.CFG.   ", settings[1]);
  EXPECT_EQ("It is either missing from the Directory  ", settings[2]);
  EXPECT_EQ("Or it is not configured correctly .......", settings[3]);
  EXPECT_EQ(std::string(41, '-'), settings[4]);

  const std::vector<std::string> drop = dropFileMessage("/bbs/node1/DOOR.SYS");
  ASSERT_EQ(3u, drop.size());
  EXPECT_EQ(std::string(48, '-'), drop[0]);
  EXPECT_EQ(" MIRVANDO reports it Cannot find /bbs/node1/DOOR.SYS", drop[1]);
  EXPECT_EQ(std::string(48, '-'), drop[2]);

  EXPECT_EQ("ERROR!!_____ Com3.DEF  not defined properly or missing..",
            portDefinitionMessage("Com3"));
  EXPECT_EQ("File not found", untrappedMessage(ErrorNumber::FileNotFound, 0));
  // A find result of 0 means the message starts with this text; the module name after it is not
  // compared here.
  EXPECT_EQ(0u, untrappedMessage(ErrorNumber::PathNotFound, 300).find("Path not found in line 300"));
}

}  // namespace
}  // namespace mirvando

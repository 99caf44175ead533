/*
 * Runs DoorLink against fake ports, terminal and files, and checks what reaches the fakes and how
 * failures are reported. The usual path fills the request with setDrop and opens through
 * openAsDriver, under the error trap; the handler and section number the trap then records tell
 * which stage of the set-up failed. Tests that loop over cases build a fresh link where fields
 * left by an earlier case could blur the result. A lost carrier is no trapped error here but a
 * SessionEnds exception, expected directly.
 */
#include "link/door_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "inputs/com_variable.h"
#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

using testing::FakeFileSystem;
using testing::FakeSerialPorts;
using testing::FakeTerminal;

// One call of the trap's callback. The handler shows what was armed at the moment of failure, the
// error carries the section it happened in.
struct Trapped {
  Handler TakenBy;
  TrappedError Error;
};

// For calls made outside the trap. Nothing is returned when the work finishes; an exception other
// than DoorError passes through and fails the test.
template <typename Work>
std::optional<ErrorNumber> errorOf(Work work) {
  try {
    work();
  } catch (const DoorError& error) {
    return error.number();
  }
  return std::nullopt;
}

// The members are declared in the order they depend on each other: the link holds references to
// the fakes and the trap, and the trap's callback writes to trapped, so each must be built before
// its user and destroyed after it.
class DoorLinkTest : public ::testing::Test {
 protected:
  // Charset and HandedOverLine are left as they were, so a test that sets them must also reset
  // them when it opens again without them.
  void setDrop(const std::string& port_word, const std::string& speed = "2400",
               const std::string& data_format = "8", const std::string& locked_speed = "") {
    request.PortWord = port_word;
    request.Speed = speed;
    request.DataFormat = data_format;
    request.LockedSpeed = locked_speed;
    request.UseLockedSpeed = false;
  }

  // As the driver does it: the error-log handler armed before the list was
  // written, section 500, and the link opened under the trap.
  std::optional<Trapped> openAsDriver(bool use_locked_speed = false) {
    trap.armHandler(Handler::ErrorLogHandler);
    trap.setSectionNumber(section::kListWrite);
    request.UseLockedSpeed = use_locked_speed;
    trap.guard([&] { link.openDoorLink(request); });
    // The list is not cleared here. After one expected failure a test clears it before opening
    // again, or a successful opening would return the old error.
    if (trapped.empty()) {
      return std::nullopt;
    }
    return trapped.back();
  }

  // Joins the fields just as openDoorLink does before it parses them, so the text can be checked
  // apart from the settings made of it.
  std::string deviceString() const {
    return link.PortName + ":" + link.PortSpeed + link.LineSettings;
  }

  FakeSerialPorts ports;
  FakeTerminal terminal;
  FakeFileSystem files;
  std::vector<Trapped> trapped;
  ErrorTrap trap{[this](Handler handler, const TrappedError& error) {
    trapped.push_back({handler, error});
  }};
  // The handlers armed at the two points of the set-up, as the driver arms them.
  LinkHandlers runHandlers() {
    // The order is that of the fields in LinkHandlers, port definition first. Both have the same
    // type, so swapping them would still compile and send errors to the wrong handler.
    return {[this] { trap.armHandler(Handler::PortDefinitionHandler); },
            [this] { trap.armHandler(Handler::ErrorLogHandler); }};
  }

  DoorLink link{ports, terminal, files, trap, runHandlers()};
  LinkRequest request;
};

TEST_F(DoorLinkTest, LocalPortWordOpensNothingAndSendsNothing) {
  setDrop("COM0:");
  EXPECT_EQ(std::nullopt, openAsDriver());
  EXPECT_TRUE(link.localMode());
  EXPECT_FALSE(link.modemOpen());
  EXPECT_TRUE(ports.opens.empty());
  EXPECT_EQ("", ports.line.sent);
  // The local branch returns before the port word is looked up, so number and address keep their
  // initial 0.
  EXPECT_EQ(0, link.PortNumber);
  EXPECT_EQ(0, link.ModemControlAddress);
  EXPECT_EQ(section::kListWrite, trap.sectionNumber());

  link.checkCarrier();  // a local call has no carrier to test
  EXPECT_EQ("", ports.line.sent);
  // Without a control address there is no port to raise DTR on, and the call does nothing.
  link.raiseDtrAgain();
  EXPECT_TRUE(ports.dtr_raised.empty());
}

TEST_F(DoorLinkTest, Com2OpensWithEightBitSuffixAndSendsOneCr) {
  // The blank before the speed has to be gone by the time the device string is built, because the
  // parser refuses blanks.
  setDrop("COM2:", " 2400", "8");
  EXPECT_EQ(std::nullopt, openAsDriver());
  EXPECT_FALSE(link.localMode());
  EXPECT_EQ("COM2:2400,N,8,1,CS,DS,CD", deviceString());
  EXPECT_EQ(0x2FC, link.ModemControlAddress);
  EXPECT_EQ(0x2FE, link.ModemStatusAddress);

  ASSERT_EQ(1u, ports.opens.size());
  const FakeSerialPorts::Open& open = ports.opens[0];
  EXPECT_EQ(2, open.PortNumber);
  EXPECT_EQ(0x2FC, open.ControlAddress);
  EXPECT_EQ(2400u, open.Settings.Speed);
  EXPECT_EQ('N', open.Settings.Parity);
  EXPECT_EQ(8, open.Settings.DataBits);
  EXPECT_EQ(1, open.Settings.StopBits);
  // CS, DS and CD are named without a number, which gives 0 for each; had they been left out, CTS
  // and DSR would get 1000.
  EXPECT_EQ(0, open.Settings.CtsTimeoutMs);
  EXPECT_EQ(0, open.Settings.DsrTimeoutMs);
  EXPECT_EQ(0, open.Settings.CdTimeoutMs);

  EXPECT_EQ("\r", ports.line.sent);
  EXPECT_EQ(Handler::ErrorLogHandler, trap.armed());
  // The sections entered during the set-up are left again on a normal return, so the driver's own
  // number is back.
  EXPECT_EQ(section::kListWrite, trap.sectionNumber());
}

TEST_F(DoorLinkTest, Com1UsesItsBuiltInAddresses) {
  setDrop("COM1:", "9600", "7");
  EXPECT_EQ(std::nullopt, openAsDriver());
  EXPECT_EQ("COM1:9600,E,7,1,CS,DS,CD", deviceString());
  // A port with a control address in the table never reads a definition file. The status register
  // lies two above the control register: 0x3FC and 0x3FE.
  EXPECT_EQ(0x3FC, link.ModemControlAddress);
  EXPECT_EQ(0x3FE, link.ModemStatusAddress);
  ASSERT_EQ(1u, ports.opens.size());
  EXPECT_EQ(1, ports.opens[0].PortNumber);
  EXPECT_EQ('E', ports.opens[0].Settings.Parity);
  EXPECT_EQ(7, ports.opens[0].Settings.DataBits);
}

TEST_F(DoorLinkTest, LockedSpeedComesFromLineFive) {
  // The two speeds differ so that the result shows which one was chosen. The leading blanks are
  // dropped here as well.
  setDrop("COM1:", "2400", "8", "  19200");
  EXPECT_EQ(std::nullopt, openAsDriver(/*use_locked_speed=*/true));
  EXPECT_EQ("COM1:19200,N,8,1,CS,DS,CD", deviceString());
  ASSERT_EQ(1u, ports.opens.size());
  EXPECT_EQ(19200u, ports.opens[0].Settings.Speed);
}

TEST_F(DoorLinkTest, DataFormatLinePicksTheSuffixByItsFirstCharacter) {
  struct Case {
    const char* line3;
    const char* device_string;
  };
  // Without a leading 7 or 8 no suffix is added. The blank in " 8" counts as the first character,
  // unlike the blanks before a speed.
  const Case cases[] = {
      {"", "COM1:2400"},
      {"N", "COM1:2400"},
      {" 8", "COM1:2400"},
      {"7", "COM1:2400,E,7,1,CS,DS,CD"},
      {"7E1", "COM1:2400,E,7,1,CS,DS,CD"},
      {"8N1", "COM1:2400,N,8,1,CS,DS,CD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("line 3 \"") + c.line3 + "\"");
    FakeSerialPorts fresh_ports;
    // The present LineSettings go into lineSettingsFor, so each case needs a link whose settings
    // are still empty.
    DoorLink fresh{fresh_ports, terminal, files, trap, runHandlers()};
    setDrop("COM1:", "2400", c.line3);
    fresh.openDoorLink(request);
    EXPECT_EQ(c.device_string, fresh.PortName + ":" + fresh.PortSpeed + fresh.LineSettings);
    ASSERT_EQ(1u, fresh_ports.opens.size());
    // With no suffix the parser's own defaults show: CTS and DSR wait 1000 ms, carrier is not
    // checked, and the open waits ten times the larger of 1000 and 0, which is 10000.
    if (std::string(c.device_string) == "COM1:2400") {
      const PortSettings& settings = fresh_ports.opens[0].Settings;
      EXPECT_EQ('E', settings.Parity);
      EXPECT_EQ(7, settings.DataBits);
      EXPECT_EQ(1000, settings.CtsTimeoutMs);
      EXPECT_EQ(1000, settings.DsrTimeoutMs);
      EXPECT_EQ(0, settings.CdTimeoutMs);
      EXPECT_EQ(10000, settings.OpenTimeoutMs);
    }
  }
}

TEST_F(DoorLinkTest, SecondOpenClosesThePortAndSendsAnotherCr) {
  setDrop("COM2:");
  EXPECT_EQ(std::nullopt, openAsDriver());
  link.modemWrite("list");
  EXPECT_EQ(std::nullopt, openAsDriver());
  // openDoorLink closes the old channel before anything else, so the close stands between the two
  // opens.
  EXPECT_EQ((std::vector<std::string>{"open", "close", "open"}), ports.line.events);
  // The text runs over both openings: a CR from the first carrier test, the list, and a CR from
  // the second. That last CR is missing from flushed, as the carrier test reads the status without
  // flushing.
  EXPECT_EQ("\rlist\r", ports.line.sent);
  EXPECT_EQ("\rlist", ports.line.flushed);  // closing sent what was written
  EXPECT_EQ(2u, ports.opens.size());
}

TEST_F(DoorLinkTest, Com3ReadsItsAddressesFromTheDefinitionFile) {
  files.files["Com3.Def"] = "1004\r\n1006\r\n";
  setDrop("COM3:", "9600", "8");
  EXPECT_EQ(std::nullopt, openAsDriver());
  // The name is taken from the port table, not from the port word, hence the mixed case; the
  // parser ignores case.
  EXPECT_EQ("Com3:9600,N,8,1,CS,DS,CD", deviceString());
  EXPECT_EQ(1004, link.ModemControlAddress);
  EXPECT_EQ(1006, link.ModemStatusAddress);
  EXPECT_EQ((std::vector<std::string>{"read Com3.Def"}), files.log);
  ASSERT_EQ(1u, ports.opens.size());
  EXPECT_EQ(3, ports.opens[0].PortNumber);
  EXPECT_EQ(1004, ports.opens[0].ControlAddress);
  // The port-definition handler gave way to the error-log handler.
  EXPECT_EQ(Handler::ErrorLogHandler, trap.armed());

  link.raiseDtrAgain();
  EXPECT_EQ((std::vector<std::pair<int, std::uint16_t>>{{3, 1004}}), ports.dtr_raised);
}

TEST_F(DoorLinkTest, DefinitionFileLayouts) {
  struct Case {
    const char* content;
    std::uint16_t control;
    std::uint16_t status;
  };
  // Line ends, commas and blanks all separate numbers, and blank lines are skipped. Hex &H3EC and
  // octal &O1754 are both 1004. Fractions are rounded, so 1005.6 gives 1006. Negative numbers wrap
  // into sixteen bits: -1 + 65536 is 65535 and -32768 + 65536 is 32768. Whatever follows the
  // second number is ignored.
  const Case cases[] = {
      {"1004\r\n1006\r\n", 1004, 1006},
      {"1004\n1006", 1004, 1006},
      {"1004\r1006\r", 1004, 1006},
      {"1004,1006", 1004, 1006},
      {"1004 1006", 1004, 1006},
      {"   1004 ,  1006", 1004, 1006},
      {"\r\n1004\r\n\r\n1006", 1004, 1006},
      {"&H3EC,&H3EE", 0x3EC, 0x3EE},
      {"&h3ec\r\n&h3ee\r\n", 0x3EC, 0x3EE},
      {"&O1754,&O1756", 1004, 1006},
      {"1004,1006,2000\r\nanything", 1004, 1006},
      {"1004\r\n1006 trailing words", 1004, 1006},
      {"1004.4,1005.6", 1004, 1006},
      {"-1,-32768", 65535, 32768},
      {"&HFFFC,&HFFFE", 0xFFFC, 0xFFFE},
      {"65535,0", 65535, 0},
      {"abc,1006", 0, 1006},  // an item that is no number reads as 0
      {",1006", 0, 1006},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.content)));
    FakeSerialPorts fresh_ports;
    FakeFileSystem fresh_files;
    fresh_files.files["Com4.Def"] = c.content;
    // Both addresses start at 0 in each case, so a value left by the case before cannot pass for
    // one that was read.
    DoorLink fresh{fresh_ports, terminal, fresh_files, trap, runHandlers()};
    setDrop("COM4:");
    fresh.openDoorLink(request);
    EXPECT_EQ("Com4", fresh.PortName);
    EXPECT_EQ(c.control, fresh.ModemControlAddress);
    EXPECT_EQ(c.status, fresh.ModemStatusAddress);
  }
}

TEST_F(DoorLinkTest, MissingDefinitionFileGoesToThePortDefinitionHandler) {
  setDrop("COM4:");
  std::optional<Trapped> got = openAsDriver();
  ASSERT_TRUE(got);
  // BeforePortDefinition runs before the file is read, so this handler is already in force when
  // the read fails.
  EXPECT_EQ(Handler::PortDefinitionHandler, got->TakenBy);
  EXPECT_EQ(ErrorNumber::FileNotFound, got->Error.Number);
  EXPECT_EQ(section::kDisplay, got->Error.Section);
  // The name is set before the file is looked for and stays set after the failure; the address
  // stays 0, which keeps raiseDtrAgain from touching a port.
  EXPECT_EQ("Com4", link.PortName);
  EXPECT_EQ(0, link.ModemControlAddress);
  EXPECT_TRUE(ports.opens.empty());
  EXPECT_EQ("", ports.line.sent);
  link.raiseDtrAgain();
  EXPECT_TRUE(ports.dtr_raised.empty());
}

TEST_F(DoorLinkTest, TooFewNumbersIsInputPastEndButKeepsTheFirstAddress) {
  struct Case {
    const char* content;
    std::uint16_t control;
  };
  // The first address is stored before the second number is looked for, so it survives the
  // failure. After "1004," the text is at its end, which is an error, while the empty item in
  // ",1006" of the layouts above reads as 0 because more text follows.
  const Case cases[] = {
      {"1004\r\n", 1004},
      {"1004", 1004},
      {"1004,", 1004},
      {"1004\x1a,1006", 1004},  // the end-of-file byte ends the file
      {"", 0},
      {"  \r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.content)));
    trapped.clear();
    files.files["Com3.Def"] = c.content;
    DoorLink fresh{ports, terminal, files, trap, runHandlers()};
    setDrop("COM3:");
    // Armed anew in each case, so the PortDefinitionHandler expected below can only have been
    // armed by this opening.
    trap.armHandler(Handler::ErrorLogHandler);
    trap.guard([&] { fresh.openDoorLink(request); });
    ASSERT_EQ(1u, trapped.size());
    EXPECT_EQ(Handler::PortDefinitionHandler, trapped[0].TakenBy);
    EXPECT_EQ(ErrorNumber::InputPastEndOfFile, trapped[0].Error.Number);
    EXPECT_EQ(section::kDisplay, trapped[0].Error.Section);
    EXPECT_EQ(c.control, fresh.ModemControlAddress);
    EXPECT_EQ(0, fresh.ModemStatusAddress);
  }
  EXPECT_TRUE(ports.opens.empty());
}

TEST_F(DoorLinkTest, AddressOutOfSixteenBitsIsOverflow) {
  // The accepted range is -32768 to 65535, signed and unsigned sixteen bits together; -32769 and
  // 65536 lie just outside it. The third text has a good first number and shows that the second is
  // checked as well.
  for (const char* content : {"70000,1006", "-32769,1006", "1004,65536"}) {
    SCOPED_TRACE(content);
    trapped.clear();
    files.files["Com3.Def"] = content;
    setDrop("COM3:");
    std::optional<Trapped> got = openAsDriver();
    ASSERT_TRUE(got);
    EXPECT_EQ(Handler::PortDefinitionHandler, got->TakenBy);
    EXPECT_EQ(ErrorNumber::Overflow, got->Error.Number);
    EXPECT_EQ(section::kDisplay, got->Error.Section);
  }
}

TEST_F(DoorLinkTest, PortWordNamingNoPortIsIllegalFunctionCallInLinkSetUp) {
  // The word must match exactly: case, colon and blanks all count. "Com3:" is how the port is
  // named in the device string, not a port word.
  for (const char* word : {"COM5:", "com1:", "COM1", "COM1: ", " COM1:", "", "COM0", "Com3:"}) {
    SCOPED_TRACE(std::string("\"") + word + "\"");
    trapped.clear();
    // A fresh link has port number 0, and a word that is not found leaves it so; the check for 1
    // to 4 then throws.
    DoorLink fresh{ports, terminal, files, trap, runHandlers()};
    setDrop(word);
    trap.armHandler(Handler::ErrorLogHandler);
    trap.setSectionNumber(section::kListWrite);
    trap.guard([&] { fresh.openDoorLink(request); });
    ASSERT_EQ(1u, trapped.size());
    // The set-up fails before either of the link's callbacks runs, so the handler armed above is
    // still in force.
    EXPECT_EQ(Handler::ErrorLogHandler, trapped[0].TakenBy);
    EXPECT_EQ(ErrorNumber::IllegalFunctionCall, trapped[0].Error.Number);
    EXPECT_EQ(section::kLinkSetUp, trapped[0].Error.Section);
    EXPECT_FALSE(fresh.localMode());
    EXPECT_EQ(0, fresh.ModemControlAddress);
    fresh.raiseDtrAgain();
  }
  EXPECT_TRUE(ports.opens.empty());
  EXPECT_TRUE(ports.dtr_raised.empty());
  EXPECT_TRUE(files.log.empty());
}

TEST_F(DoorLinkTest, OpenFailureIsLoggedUnderPortOpen) {
  files.files["Com3.Def"] = "1004,1006";
  // COM3: arms the port-definition handler on its way and COM1: does not. Both must end with the
  // error-log handler, which BeforePortOpen arms again just before the open.
  for (const char* port_word : {"COM1:", "COM3:"}) {
    SCOPED_TRACE(port_word);
    trapped.clear();
    ports.open_error = ErrorNumber::DeviceTimeout;
    setDrop(port_word);
    std::optional<Trapped> got = openAsDriver();
    ASSERT_TRUE(got);
    EXPECT_EQ(Handler::ErrorLogHandler, got->TakenBy);
    EXPECT_EQ(ErrorNumber::DeviceTimeout, got->Error.Number);
    EXPECT_EQ(section::kPortOpen, got->Error.Section);
    // The channel is assigned only after the open returns, so a failed open leaves it empty.
    EXPECT_FALSE(link.modemOpen());
  }
}

TEST_F(DoorLinkTest, UnusableSpeedFailsTheOpenWithBadFileName) {
  // 115200 is over the limit of 65535. The parser throws inside the port-open section, before the
  // port is asked for, so no open is recorded.
  setDrop("COM1:", "115200");
  std::optional<Trapped> got = openAsDriver();
  ASSERT_TRUE(got);
  EXPECT_EQ(Handler::ErrorLogHandler, got->TakenBy);
  EXPECT_EQ(ErrorNumber::BadFileName, got->Error.Number);
  EXPECT_EQ(section::kPortOpen, got->Error.Section);
  EXPECT_TRUE(ports.opens.empty());

  trapped.clear();
  // An empty speed leaves the device string as COM1:,N,8,1,CS,DS,CD, and the parser puts in 300.
  setDrop("COM1:", "");
  EXPECT_EQ(std::nullopt, openAsDriver());
  ASSERT_EQ(1u, ports.opens.size());
  EXPECT_EQ(300u, ports.opens[0].Settings.Speed);
}

TEST_F(DoorLinkTest, CarrierIsPresentOnlyAbove128) {
  struct Case {
    unsigned status;
    bool present;
  };
  // The status must be greater than 128: 0x81 is 129 and passes, 0x80 is exactly 128 and fails,
  // although both have the carrier bit set.
  const Case cases[] = {{0xB0, true},  {0x81, true},  {0xFF, true},
                        {0x80, false}, {0x30, false}, {0x00, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    FakeSerialPorts fresh_ports;
    // The terminal is fresh too, so that a screen cleared for one case does not show in the next.
    FakeTerminal fresh_terminal;
    fresh_ports.line.status = c.status;
    DoorLink fresh{fresh_ports, fresh_terminal, files, trap, runHandlers()};
    setDrop("COM2:");
    trap.setSectionNumber(section::kListWrite);
    if (c.present) {
      fresh.openDoorLink(request);
      EXPECT_EQ("", fresh_terminal.screen);
      EXPECT_EQ(section::kListWrite, trap.sectionNumber());
    } else {
      EXPECT_THROW(fresh.openDoorLink(request), SessionEnds);
      EXPECT_EQ("<CLS>", fresh_terminal.screen);
      // A section left by an exception keeps its number, unlike one left by a normal return. That
      // is how a failure can still be reported under the place it came from.
      EXPECT_EQ(section::kCarrier, trap.sectionNumber());
    }
    // The CR goes out before the status is read, so it is sent even when the carrier is gone.
    EXPECT_EQ("\r", fresh_ports.line.sent);
  }
}

// LocalMode is false from the start, so the carrier test goes on to write its CR and fails on the
// missing channel. The error must carry the carrier section, not the display section set before
// the call.
TEST_F(DoorLinkTest, CarrierTestKeepsItsOwnSectionForAnError) {
  // Remote but never opened: the CR of the carrier test cannot be written.
  setDrop("COM1:");
  trap.armHandler(Handler::ErrorLogHandler);
  trap.setSectionNumber(section::kDisplay);
  trap.guard([&] { link.checkCarrier(); });
  ASSERT_EQ(1u, trapped.size());
  EXPECT_EQ(ErrorNumber::BadFileNameOrNumber, trapped[0].Error.Number);
  EXPECT_EQ(section::kCarrier, trapped[0].Error.Section);
}

TEST_F(DoorLinkTest, StreamsThatAreNotOpenRefuseWrites) {
  EXPECT_EQ(ErrorNumber::BadFileNameOrNumber, errorOf([&] { link.modemWrite("x"); }));
  EXPECT_EQ(ErrorNumber::BadFileNameOrNumber, errorOf([&] { link.modemWriteLine("x"); }));
  // The open check comes before any flush or read, so an unopened channel gives an error and not
  // the end of the session.
  EXPECT_EQ(ErrorNumber::BadFileNameOrNumber, errorOf([&] { link.modemReadByte(); }));
  EXPECT_EQ(ErrorNumber::BadFileNameOrNumber, errorOf([&] { link.consoleWrite("x"); }));
  EXPECT_EQ(ErrorNumber::BadFileNameOrNumber, errorOf([&] { link.consoleWriteLine("x"); }));
  link.closeModem();  // nothing to close
  // The refused console writes never got as far as the terminal.
  EXPECT_EQ("", terminal.screen);
}

TEST_F(DoorLinkTest, ConsoleLineEndIsCrLfWhileOpen) {
  link.openConsole();
  EXPECT_TRUE(link.consoleOpen());
  // Escape sequences and bytes above 127 go to the terminal unchanged; just consoleWriteLine adds
  // anything.
  link.consoleWrite("\x1b[2J\xc9");
  link.consoleWriteLine("row");
  // An empty text still ends its line, which accounts for the second CR LF in the expected screen.
  link.consoleWriteLine("");
  link.closeConsole();
  EXPECT_FALSE(link.consoleOpen());
  EXPECT_EQ(ErrorNumber::BadFileNameOrNumber, errorOf([&] { link.consoleWrite("x"); }));
  EXPECT_EQ("\x1b[2J\xc9row\r\n\r\n", terminal.screen);
}

TEST_F(DoorLinkTest, ModemOutputIsBufferedUntilAKeyIsAwaited) {
  setDrop("COM1:");
  // Queued before the opening, which sends a CR and reads the status but takes no byte from the
  // caller.
  ports.line.incoming = {'a', 'S'};
  EXPECT_EQ(std::nullopt, openAsDriver());
  link.modemWrite("line\n");
  link.modemWriteLine("more");
  // The fake keeps what was written and what was flushed apart: everything has reached the line,
  // nothing has been pushed out yet.
  EXPECT_EQ("\rline\nmore\r", ports.line.sent);
  EXPECT_EQ("", ports.line.flushed);
  // Counted from here, so flushes made earlier do not matter.
  const int local_flushes = terminal.flushes;
  EXPECT_EQ('a', link.modemReadByte());
  EXPECT_EQ("\rline\nmore\r", ports.line.flushed);
  // The sysop's mirror is sent before the wait as well.
  EXPECT_EQ(local_flushes + 1, terminal.flushes);
  EXPECT_EQ('S', link.modemReadByte());
  // The caller has gone: a lost carrier, found by the wait itself.
  EXPECT_THROW(link.modemReadByte(), SessionEnds);

  // A hang-up found by the wait leaves the channel open, and it still has to be closed. Closing
  // takes the line out of the link first, so the second call finds nothing and the count stays 1.
  link.closeModem();
  EXPECT_FALSE(link.modemOpen());
  EXPECT_EQ(1, ports.line.closes);
  link.closeModem();
  EXPECT_EQ(1, ports.line.closes);
}

TEST_F(DoorLinkTest, DtrIsRaisedAgainOnTheSelectedPort) {
  setDrop("COM2:");
  EXPECT_EQ(std::nullopt, openAsDriver());
  // Closing drops the channel but not the port number and address, which raiseDtrAgain still needs
  // afterwards.
  link.closeModem();
  link.raiseDtrAgain();
  EXPECT_EQ((std::vector<std::pair<int, std::uint16_t>>{{2, 0x2FC}}), ports.dtr_raised);
}

TEST_F(DoorLinkTest, LocalKeysAndClearingGoToTheTerminal) {
  // The length is given because the key begins with a NUL; as a plain C string it would be empty.
  terminal.keys = {"x", std::string("\0H", 2)};
  EXPECT_EQ("x", link.waitLocalKey());
  EXPECT_EQ(std::string("\0H", 2), link.waitLocalKey());
  EXPECT_EQ("", link.waitLocalKey());  // no key left: the wait does not hang
  link.clearLocalScreen();
  EXPECT_EQ("<CLS>", terminal.screen);
}

}  // namespace
}  // namespace mirvando

namespace mirvando {
namespace {

// Opens COM1: for a caller with a given character set, so the tests see the conversion between the
// link and the fake line.
class CallerCharsetLink : public DoorLinkTest {
 protected:
  void openIn(CallerCharset charset) {
    setDrop("COM1:");
    request.Charset = charset;
    // A failed ASSERT leaves this helper alone; the test that called it goes on.
    ASSERT_EQ(std::nullopt, openAsDriver());
    // The CR of the carrier test is removed, so the tests compare nothing but their own output.
    ports.line.sent.clear();
  }
};

TEST_F(CallerCharsetLink, Utf8CallerGetsTheGlyphsInOneWrite) {
  openIn(CallerCharset::Utf8);
  link.modemWrite("\x1b[0;36m\xC9\xCD\xBB\r\n\xBA" "Zo\x89\xBA");
  EXPECT_EQ("\x1b[0;36m\u2554\u2550\u2557\r\n\u2551Zo\u00eb\u2551", ports.line.sent);
}

TEST_F(CallerCharsetLink, Utf8KeyOfSeveralBytesIsOneKey) {
  // "é" then S: the é is one key, and the S after it still stops.
  ports.line.incoming = {0xC3, 0xA9, 'S', 0xE2, 0x82, 0xAC, 'c', 0xC3, 'x'};
  openIn(CallerCharset::Utf8);
  // A key is given as its first byte, without waiting for the rest; \xA9 is read past when the
  // next key is asked for.
  EXPECT_EQ(0xC3, link.modemReadByte());
  EXPECT_EQ('S', link.modemReadByte());
  EXPECT_EQ(0xE2, link.modemReadByte());  // the euro sign, three bytes
  EXPECT_EQ('c', link.modemReadByte());
  EXPECT_EQ(0xC3, link.modemReadByte());  // cut short: the next key is no part of it
  EXPECT_EQ('x', link.modemReadByte());
  // The rest of a character, read past in the wait for the next key, never
  // starts that wait's idle timeout again.
  std::vector<std::string> reads;
  // The log also holds events such as the open, so just those that begin with read are kept.
  std::copy_if(ports.line.events.begin(), ports.line.events.end(), std::back_inserter(reads),
               [](const std::string& event) { return event.rfind("read", 0) == 0; });
  // One event for each of the nine bytes. Asking for the key after the euro sign reads \x82 with a
  // plain read, then \xAC and c with read on, which continues the same wait.
  EXPECT_EQ((std::vector<std::string>{"read", "read", "read on", "read", "read", "read on",
                                      "read on", "read", "read"}),
            reads);
}

TEST_F(CallerCharsetLink, AsciiCallerGetsNoByteAbove127) {
  openIn(CallerCharset::UsAscii);
  link.modemWrite("\xC9\xCD\xBB\xC4\xBA\xB3Zo\x89");
  // Each byte becomes one character, so the columns stay aligned: corners turn into +, double and
  // single lines into =, - and |, and a letter with no ASCII form into a question mark.
  EXPECT_EQ("+=+-||Zo?", ports.line.sent);
}

TEST_F(CallerCharsetLink, CodePage437CallerGetsTheBytesAsBuilt) {
  openIn(CallerCharset::CodePage437);
  // \xFF passes as a single byte: doubling it belongs to the telnet line, not to the character
  // set.
  link.modemWrite("\xC9\xCD\xBB\xFF");
  EXPECT_EQ("\xC9\xCD\xBB\xFF", ports.line.sent);
}

// The drop file's line goes with the opening and with DTR at the end, and
// only with the request that names it.
TEST_F(DoorLinkTest, TheDropFilesLineGoesWithItsRequestOnly) {
  setDrop("COM1:");
  request.HandedOverLine = handedOverLineFrom("telnet:5");
  ASSERT_EQ(std::nullopt, openAsDriver());
  link.closeModem();
  // The link uses the line it kept from the opening, so DTR goes to the right place even after the
  // channel is closed.
  link.raiseDtrAgain();
  // setDrop does not touch this field, so it is emptied by hand for the second opening.
  request.HandedOverLine = {};
  ASSERT_EQ(std::nullopt, openAsDriver());
  link.closeModem();
  link.raiseDtrAgain();
  ASSERT_EQ(2u, ports.opens.size());
  EXPECT_EQ("telnet:5", ports.opens[0].HandedOverLine.Value);
  EXPECT_EQ(LineKind::Unset, ports.opens[1].HandedOverLine.Kind);
  // The second entry is empty because each opening replaces the kept line, also when the new
  // request names none.
  EXPECT_EQ((std::vector<std::string>{"telnet:5", ""}), ports.dtr_handed_over_lines);
}

}  // namespace
}  // namespace mirvando

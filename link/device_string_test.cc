/*
 * Checks the parser with two tables: strings paired with the full settings they must give, and
 * strings it must refuse with one error number. Each row runs under a trace that shows its string,
 * so a failure names the row, and the checks do not stop the loop, so one run can report several
 * rows. A new case needs only a new row.
 */
#include "link/device_string.h"

#include <gtest/gtest.h>

#include <string>

#include "errors/door_error.h"

namespace mirvando {
namespace {

// The expected settings are filled by position, so the rows depend on the order in which
// PortSettings declares its fields. Swapping two timeouts there would still compile and would
// compare the wrong values.
struct ParseCase {
  const char* device_string;
  PortSettings expected;
};

// Speed, parity, data, stop, CTS, DSR, CD, open timeout.
const ParseCase kParseCases[] = {
    {"COM1:2400,N,8,1,CS,DS,CD", {2400, 'N', 8, 1, 0, 0, 0, 0}},
    {"COM2:19200,E,7,1,CS,DS,CD", {19200, 'E', 7, 1, 0, 0, 0, 0}},
    {"Com3:9600,N,8,1,CS,DS,CD", {9600, 'N', 8, 1, 0, 0, 0, 0}},
    {"COM1:2400", {2400, 'E', 7, 1, 1000, 1000, 0, 10000}},
    {"COM1:", {300, 'E', 7, 1, 1000, 1000, 0, 10000}},
    {"COM1:,N,8", {300, 'N', 8, 1, 1000, 1000, 0, 10000}},
    {"COM1:2400,", {2400, 'E', 7, 1, 1000, 1000, 0, 10000}},
    {"COM1:2400,,,2", {2400, 'E', 7, 2, 1000, 1000, 0, 10000}},
    {"COM1:65535,S,6,1", {65535, 'S', 6, 1, 1000, 1000, 0, 10000}},
    {"COM1:1200,O,5,2,CS500,DS2000,CD300", {1200, 'O', 5, 2, 500, 2000, 300, 20000}},
    {"COM1:1200,M,8,1,CD3000", {1200, 'M', 8, 1, 1000, 1000, 3000, 30000}},
    {"COM1:2400,CS", {2400, 'E', 7, 1, 0, 1000, 0, 10000}},
    {"COM1:2400,N,DS0", {2400, 'N', 7, 1, 1000, 0, 0, 0}},
    {"COM1:2400,RS", {2400, 'E', 7, 1, 0, 1000, 0, 10000}},
    {"COM1:2400,RS,CS200", {2400, 'E', 7, 1, 200, 1000, 0, 10000}},
    {"COM1:2400,N,8,1,OP,CD5000", {2400, 'N', 8, 1, 1000, 1000, 5000, 10000}},
    {"COM1:2400,N,8,1,OP0,DS", {2400, 'N', 8, 1, 1000, 0, 0, 0}},
    {"COM1:2400,N,8,1,LF,PE,ASC,BIN", {2400, 'N', 8, 1, 1000, 1000, 0, 10000}},
    {"com1:2400,n,8,1,cs,ds,cd", {2400, 'N', 8, 1, 0, 0, 0, 0}},
    {"COM1:02400,N,8,1,CS00010", {2400, 'N', 8, 1, 10, 1000, 0, 10000}},
};

TEST(DeviceString, ParsesSpeedFormatAndHandshake) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(c.device_string);
    // A throw here is not caught in the loop, so it ends this test and leaves the later rows
    // unchecked.
    PortSettings got = parseDeviceString(c.device_string);
    EXPECT_EQ(c.expected.Speed, got.Speed);
    EXPECT_EQ(c.expected.Parity, got.Parity);
    EXPECT_EQ(c.expected.DataBits, got.DataBits);
    EXPECT_EQ(c.expected.StopBits, got.StopBits);
    EXPECT_EQ(c.expected.CtsTimeoutMs, got.CtsTimeoutMs);
    EXPECT_EQ(c.expected.DsrTimeoutMs, got.DsrTimeoutMs);
    EXPECT_EQ(c.expected.CdTimeoutMs, got.CdTimeoutMs);
    // The one value derived from others: CD3000 outweighs the default DSR wait of 1000 and gives
    // 30000, while OP beside CD5000 gives 10000, not 50000.
    EXPECT_EQ(c.expected.OpenTimeoutMs, got.OpenTimeoutMs);
  }
}

// Several rows sit just past a limit: 65536 fails where 65535 parses in the table above. The final
// comma in "COM1:2400,N,8,1," fails because the positional fields are used up and an empty item is
// no option; in "COM1:2400," it stands for an empty parity and parses.
const char* const kUnusable[] = {
    "COM1:70000",  // speed above 16 bits
    "COM1:65536",
    "COM1:115200",
    "COM1:2400,X",  // no such parity
    "COM1:2400,NN",
    "COM1:2400 ",  // stray blank
    "COM1: 2400",
    "COM1:2400,N,8,1, CS",
    "COM1:-2400",
    "COM1:2400.5",
    "COM1:2400,N,9",  // data bits out of range
    "COM1:2400,N,4",
    "COM1:2400,N,8,3",     // stop bits
    "COM1:2400,N,8,1,XX",  // unknown option
    "COM1:2400,N,8,1,N",   // a parity where options stand
    "COM1:2400,N,8,1,8",
    "COM1:2400,N,8,1,CS70000",  // timeout above 16 bits
    "COM1:2400,N,8,1,CSx",
    "COM1:2400,N,8,1,",  // empty option
    "COM1:2400,N,8,1,CS,,DS",
    "COM1:2400,N,8,1,C",
    "COM1",   // no colon
    ":2400",  // no name
    "",
};

TEST(DeviceString, UnusableStringIsBadFileName) {
  for (const char* text : kUnusable) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    try {
      parseDeviceString(text);
      // Reached only when nothing was thrown. It records the failure and lets the loop go on.
      ADD_FAILURE() << "parsed";
    } catch (const DoorError& error) {
      // Only a DoorError is caught, so an exception of an unrelated type fails the test too.
      EXPECT_EQ(ErrorNumber::BadFileName, error.number());
    }
  }
}

}  // namespace
}  // namespace mirvando

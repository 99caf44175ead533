/*
 * Checks how a port's line is read and where it comes from. The first test feeds one port variable
 * each form of value and compares the parsed fields; the second keeps one drop file line and
 * changes the environment around it to show which source wins.
 */
#include "inputs/com_variable.h"

#include <gtest/gtest.h>

#include <string>

#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

using testing::FakeEnvironment;

TEST(ComVariable, EachFormOfTheValue) {
  struct Case {
    const char* value;  // nullptr: unset
    LineKind kind;
    const char* path;
    int fd;
    bool telnet = false;
  };
  // Prefixes match by exact case, so "STDIO" and "TELNET:5" are device paths. 1234567890 would fit
  // a 32-bit int, yet it reads as -1 like the malformed numbers.
  const Case cases[] = {
      {nullptr, LineKind::Unset, "", -1},
      {"", LineKind::Unset, "", -1},
      {"/dev/ttyUSB0", LineKind::Device, "/dev/ttyUSB0", -1},
      {"stdio", LineKind::Stdio, "", -1},
      {"fd:7", LineKind::Descriptor, "", 7},
      {"fd:", LineKind::Descriptor, "", -1},
      {"fd:-1", LineKind::Descriptor, "", -1},
      {"fd:12x", LineKind::Descriptor, "", -1},
      {"fd:1234567890", LineKind::Descriptor, "", -1},
      {"STDIO", LineKind::Device, "STDIO", -1},
      {"telnet:5", LineKind::Descriptor, "", 5, true},
      {"telnet:", LineKind::Descriptor, "", -1, true},
      {"telnet:x", LineKind::Descriptor, "", -1, true},
      {"TELNET:5", LineKind::Device, "TELNET:5", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    FakeEnvironment environment;
    if (c.value != nullptr) {
      environment.entries.push_back(std::string("MIRVANDO_COM3=") + c.value);
    }
    const PortLine com = readComVariable(environment, 3);
    EXPECT_EQ("MIRVANDO_COM3", com.Name);
    EXPECT_EQ(c.kind, com.Kind);
    EXPECT_EQ(c.path, com.Path);
    EXPECT_EQ(c.fd, com.Fd);
    EXPECT_EQ(c.telnet, com.Telnet);
    // The kind alone decides this: a descriptor line counts as inherited even when its number was
    // unreadable and Fd is -1.
    EXPECT_EQ(c.kind == LineKind::Stdio || c.kind == LineKind::Descriptor,
              com.inherited());
  }
}

// MIRVANDO_COMn always wins; unset, the line the drop file named is the line.
TEST(ComVariable, DropFileLineServesOnlyWhileTheVariableIsUnset) {
  FakeEnvironment environment;
  const PortLine handed_over_line = handedOverLineFrom("telnet:7");
  PortLine com = comLineFor(environment, 1, handed_over_line);
  EXPECT_EQ(kDropFileLineName, com.Name);
  EXPECT_EQ(LineSource::DropFile, com.Source);
  EXPECT_EQ("telnet:7", com.Value);
  EXPECT_EQ(7, com.Fd);
  EXPECT_TRUE(com.Telnet);
  // With neither source set, the variable's own Unset line comes back, not the empty one passed
  // in, so its name is still filled.
  com = comLineFor(environment, 1, {});
  EXPECT_EQ(LineKind::Unset, com.Kind);
  EXPECT_EQ("MIRVANDO_COM1", com.Name);  // the variable the sysop may set
  EXPECT_EQ(LineSource::Variable, com.Source);
  EXPECT_EQ(LineKind::Unset, handedOverLineFrom("").Kind);
  environment.entries.push_back("MIRVANDO_COM1=fd:3");
  // The variable replaces the whole line and no field is merged: Telnet is false although the drop
  // file's line had it true.
  com = comLineFor(environment, 1, handed_over_line);
  EXPECT_EQ("MIRVANDO_COM1", com.Name);
  EXPECT_EQ(LineSource::Variable, com.Source);
  EXPECT_EQ(3, com.Fd);
  EXPECT_FALSE(com.Telnet);
}

}  // namespace
}  // namespace mirvando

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
    ComVariable::Kind kind;
    const char* path;
    int fd;
    bool telnet = false;
  };
  const Case cases[] = {
      {nullptr, ComVariable::Kind::Unset, "", -1},
      {"", ComVariable::Kind::Unset, "", -1},
      {"/dev/ttyUSB0", ComVariable::Kind::Device, "/dev/ttyUSB0", -1},
      {"stdio", ComVariable::Kind::Stdio, "", -1},
      {"fd:7", ComVariable::Kind::Descriptor, "", 7},
      {"fd:", ComVariable::Kind::Descriptor, "", -1},
      {"fd:-1", ComVariable::Kind::Descriptor, "", -1},
      {"fd:12x", ComVariable::Kind::Descriptor, "", -1},
      {"fd:1234567890", ComVariable::Kind::Descriptor, "", -1},
      {"STDIO", ComVariable::Kind::Device, "STDIO", -1},
      {"telnet:5", ComVariable::Kind::Descriptor, "", 5, true},
      {"telnet:", ComVariable::Kind::Descriptor, "", -1, true},
      {"telnet:x", ComVariable::Kind::Descriptor, "", -1, true},
      {"TELNET:5", ComVariable::Kind::Device, "TELNET:5", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    FakeEnvironment environment;
    if (c.value != nullptr) {
      environment.entries.push_back(std::string("MIRVANDO_COM3=") + c.value);
    }
    const ComVariable com = readComVariable(environment, 3);
    EXPECT_EQ("MIRVANDO_COM3", com.Name);
    EXPECT_EQ(c.kind, com.LineKind);
    EXPECT_EQ(c.path, com.Path);
    EXPECT_EQ(c.fd, com.Fd);
    EXPECT_EQ(c.telnet, com.Telnet);
    EXPECT_EQ(c.kind == ComVariable::Kind::Stdio || c.kind == ComVariable::Kind::Descriptor,
              com.inherited());
  }
}

// MIRVANDO_COMn always wins; unset, the line the drop file named is the line.
TEST(ComVariable, DropFileLineServesOnlyWhileTheVariableIsUnset) {
  FakeEnvironment environment;
  ComVariable com = comLineFor(environment, 1, "telnet:7");
  EXPECT_EQ(kDropFileLineName, com.Name);
  EXPECT_EQ("telnet:7", com.Value);
  EXPECT_EQ(7, com.Fd);
  EXPECT_TRUE(com.Telnet);
  EXPECT_EQ(ComVariable::Kind::Unset, comLineFor(environment, 1, "").LineKind);
  environment.entries.push_back("MIRVANDO_COM1=fd:3");
  com = comLineFor(environment, 1, "telnet:7");
  EXPECT_EQ("MIRVANDO_COM1", com.Name);
  EXPECT_EQ(3, com.Fd);
  EXPECT_FALSE(com.Telnet);
}

}  // namespace
}  // namespace mirvando

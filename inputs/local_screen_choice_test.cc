/*
 * Checks the order of precedence in chooseLocalScreen. Each row sets up a fake environment and
 * perhaps a drop file line, then compares the device, the reason text and whether the sysop named
 * the choice.
 */
#include "inputs/local_screen_choice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "inputs/com_variable.h"
#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

using testing::FakeEnvironment;

TEST(LocalScreenChoice, NamedTerminalElseTheControllingOneUnlessTheLineIsInheritedOrHandedOver) {
  struct Case {
    std::map<std::string, std::string> Values;
    LocalScreenChoice Expected;
    // The default lets a row leave this out; the empty text then becomes an Unset line, and the
    // environment alone decides.
    std::string HandedOver = {};  // the caller's line the drop file names
  };
  // An empty MIRVANDO_LOCAL counts as unset, so the row that pairs it with MIRVANDO_COM2=stdio
  // falls through to the port and expects Named false. "none" also gives no device, but there
  // Named is true.
  const Case cases[] = {
      {{}, {"/dev/tty", "the controlling terminal", false}},
      {{{"MIRVANDO_COM1", "/dev/ttyS0"}}, {"/dev/tty", "the controlling terminal", false}},
      {{{"MIRVANDO_COM1", "stdio"}}, {"", "MIRVANDO_COM1=stdio", false}},
      {{{"MIRVANDO_COM4", "fd:5"}}, {"", "MIRVANDO_COM4=fd:5", false}},
      {{{"MIRVANDO_LOCAL", ""}, {"MIRVANDO_COM2", "stdio"}}, {"", "MIRVANDO_COM2=stdio", false}},
      {{{"MIRVANDO_LOCAL", "none"}}, {"", "MIRVANDO_LOCAL=none", true}},
      // A terminal the sysop names wins over an inherited line.
      {{{"MIRVANDO_LOCAL", "/dev/pts/3"}, {"MIRVANDO_COM1", "stdio"}},
       {"/dev/pts/3", "MIRVANDO_LOCAL=/dev/pts/3", true}},
      // The caller's line a drop file names may be the controlling terminal.
      {{}, {"", "the drop file's line telnet:7", false}, "telnet:7"},
      {{{"MIRVANDO_LOCAL", "/dev/pts/3"}}, {"/dev/pts/3", "MIRVANDO_LOCAL=/dev/pts/3", true},
       "stdio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expected.Reason);
    FakeEnvironment environment;
    for (const auto& [name, value] : c.Values) {
      environment.entries.push_back(name + "=" + value);
    }
    const LocalScreenChoice choice = chooseLocalScreen(environment, handedOverLineFrom(c.HandedOver));
    EXPECT_EQ(c.Expected.Device, choice.Device);
    EXPECT_EQ(c.Expected.Reason, choice.Reason);
    EXPECT_EQ(c.Expected.Named, choice.Named);
  }
}

}  // namespace
}  // namespace mirvando

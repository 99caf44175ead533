#include "inputs/network_variables.h"

#include <gtest/gtest.h>

#include <string>

#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

using testing::FakeEnvironment;

FakeEnvironment environmentOf(std::initializer_list<std::string> entries) {
  FakeEnvironment environment;
  environment.entries = entries;
  return environment;
}

TEST(NetworkVariables, NoAreaNamedMeansNoNetwork) {
  for (const char* entry : {"", "MIRVANDO_NETWORK_AREA="}) {
    SCOPED_TRACE(entry);
    FakeEnvironment environment;
    if (*entry != '\0') {
      environment.entries.push_back(entry);
    }
    environment.entries.push_back("MIRVANDO_NETWORK_SHOW=Y");
    EXPECT_FALSE(readNetworkSetup(environment, "LASTCALL.ANS", "LASTCALL.TXT").named());
  }
}

TEST(NetworkVariables, TextsAsSet) {
  const FakeEnvironment environment =
      environmentOf({"MIRVANDO_NETWORK_AREA=/srv/ftn/msg/fsx_dat",
                     "MIRVANDO_NETWORK_ADDRESS=21:1/100.2", "MIRVANDO_NETWORK_TELNET=bbs.example:23"});
  const NetworkSetup setup = readNetworkSetup(environment, "LASTCALL.ANS", "LASTCALL.TXT");
  EXPECT_TRUE(setup.named());
  EXPECT_EQ("/srv/ftn/msg/fsx_dat", setup.Area);
  EXPECT_EQ("21:1/100.2", setup.Address);
  EXPECT_EQ("bbs.example:23", setup.Telnet);
  EXPECT_FALSE(setup.Show);
}

TEST(NetworkVariables, ShowFlag) {
  struct Case {
    const char* Value;
    bool Show;
    bool Valid;
  };
  const Case cases[] = {{"Y", true, true},   {"y", true, true},   {" Y ", true, true},
                        {"N", false, true},  {"n", false, true},  {"", false, true},
                        {"yes", false, false}, {"1", false, false}, {"\tY\t", true, true},
                        {" \t", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    const FakeEnvironment environment =
        environmentOf({std::string("MIRVANDO_NETWORK_SHOW=") + c.Value});
    const NetworkSetup setup = readNetworkSetup(environment, "A.ANS", "A.TXT");
    EXPECT_EQ(c.Show, setup.Show);
    EXPECT_EQ(c.Valid, setup.ShowValid);
  }
  const FakeEnvironment yes = environmentOf({"MIRVANDO_NETWORK_SHOW=yes"});
  EXPECT_EQ("MIRVANDO_NETWORK_SHOW=\"yes\" is neither Y nor N; callers are not shown the "
            "network's list",
            invalidNetworkShowNote(readNetworkSetup(yes, "A.ANS", "A.TXT")));
}

TEST(NetworkVariables, ListFilesDefaultBesideTheBoardsOwnLists) {
  struct Case {
    const char* History;
    const char* Plain;
    const char* List;
    const char* PlainList;
  };
  const Case cases[] = {
      {"LASTCALL.ANS", "LASTCALL.TXT", "NETCALL.ANS", "NETCALL.TXT"},
      {"../LASTCALL.ANS", "/srv/text/LASTCALL.TXT", "../NETCALL.ANS", "/srv/text/NETCALL.TXT"},
      {"/LASTCALL.ANS", "lists/LC.TXT", "/NETCALL.ANS", "lists/NETCALL.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.History);
    const NetworkSetup setup = readNetworkSetup(FakeEnvironment{}, c.History, c.Plain);
    EXPECT_EQ(c.List, setup.ListPath);
    EXPECT_EQ(c.PlainList, setup.PlainListPath);
  }
  const FakeEnvironment named = environmentOf(
      {"MIRVANDO_NETWORK_LIST=net/colour.ans", "MIRVANDO_NETWORK_PLAIN_LIST=net/plain.txt"});
  const NetworkSetup setup = readNetworkSetup(named, "LASTCALL.ANS", "LASTCALL.TXT");
  EXPECT_EQ("net/colour.ans", setup.ListPath);
  EXPECT_EQ("net/plain.txt", setup.PlainListPath);
}

}  // namespace
}  // namespace mirvando

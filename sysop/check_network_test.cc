/*
 * Runs explainNetwork against fakes for the files, the environment, the probe and the message
 * bases, and checks the text and the problems of its report. NetworkFolder sets up a board with
 * nothing wrong; a test changes what it needs, then calls check(), which builds a new report from
 * the state at that moment. So every change, postOnce() among them, has to come before check().
 */
#include "sysop/check_network.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "network/jam_base.h"
#include "network/last_call_post.h"
#include "test/fakes/fake_message_base_files.h"
#include "test/fakes/fake_platform.h"
#include "test/fakes/fake_set_up_probe.h"

namespace mirvando {
namespace {

// A board in /srv/bbs/door with its echo's area in ftn/.
struct NetworkFolder {
  NetworkFolder() {
    probe.folder = "/srv/bbs/door";
    probe.folders.insert("ftn");
    // The list files are named without a folder, so theirs is the current one, and it has to count
    // as a folder for them to pass.
    probe.folders.insert(".");
    settings.HistoryPath = "LASTCALL.ANS";
    settings.PlainListPath = "LASTCALL.TXT";
    settings.ShowToCaller = true;
    // The order matters: the cases below replace or erase the address as entry 1 and the show flag
    // as entry 2.
    environment.entries = {"MIRVANDO_NETWORK_AREA=ftn/fsx_dat",
                           "MIRVANDO_NETWORK_ADDRESS=21:1/100", "MIRVANDO_NETWORK_SHOW=Y"};
  }

  // An area with one message, as a post leaves it.
  void postOnce() {
    // Written through the same fake that check() reads, so the area then counts as usable and no
    // longer as missing.
    JamBase base(bases, "ftn/fsx_dat");
    LastCallPost post;
    post.Call.Alias = "Jane";
    post.Address = FtnAddress{21, 1, 100, 0};
    post.BbsName = "Test Board";
    post.Program = "MIRVANDO 3.2";
    post.Now = LocalMoment{2026, 12, 23, 13, 45, 0, 0};
    postLastCall(base, post, 0);
  }

  CheckReport check() {
    ReportWriter report;
    explainNetwork(report, {files, locks, environment, probe, std::nullopt, &bases}, settings);
    return report.finish();
  }

  // Declared before locks and probe, which are built from it: members are initialised in the order
  // they are declared.
  testing::FakeFileSystem files;
  testing::FakeListLocks locks{files.log};
  testing::FakeEnvironment environment;
  testing::FakeSetUpProbe probe{files};
  testing::FakeMessageBaseFiles bases;
  Settings settings;
};

TEST(NetworkCheck, SaysNothingWithoutAnArea) {
  NetworkFolder folder;
  // All entries are replaced, so the area is gone while the show flag stays: the flag alone does
  // not bring the report in.
  folder.environment.entries = {"MIRVANDO_NETWORK_SHOW=Y"};
  const CheckReport report = folder.check();
  EXPECT_EQ(std::string::npos, report.Text.find("network")) << report.Text;
  EXPECT_TRUE(report.Problems.empty());
}

TEST(NetworkCheck, AUsableAreaAndEveryVariable) {
  NetworkFolder folder;
  folder.postOnce();
  folder.environment.entries.push_back("MIRVANDO_NETWORK_TELNET=bbs.example:23");
  const CheckReport report = folder.check();
  // One string over all the lines, so their order is tested too, and that nothing stands between
  // them.
  EXPECT_NE(std::string::npos,
            report.Text.find("  area         ftn/fsx_dat: a JAM area of 1 messages, 1 active; "
                             "its files can be written and its lock taken\n"
                             "  address      \"21:1/100\"\n"
                             "  telnet       \"bbs.example:23\"\n"
                             "  shown        yes: after the board's own list; "
                             "MIRVANDO_NETWORK_SHOW=\"Y\"\n"
                             "  list file    \"NETCALL.ANS\": its folder takes it\n"
                             "  list file    \"NETCALL.TXT\": its folder takes it\n"))
      << report.Text;
  EXPECT_TRUE(report.Problems.empty()) << report.Text;
  EXPECT_EQ(0, report.ExitStatus);
}

TEST(NetworkCheck, NamesWhatWouldFailOrSurprise) {
  struct Case {
    const char* Name;
    std::function<void(NetworkFolder&)> Arrange;
    ProblemKind Kind;
    const char* What;
  };
  // Each case breaks one thing in a sound set-up and gives the start of the one problem that must
  // follow.
  const Case cases[] = {
      {"missing area, its folder missing too",
       [](NetworkFolder& f) { f.probe.folders.erase("ftn"); }, ProblemKind::FailsRun,
       "the network area \"ftn/fsx_dat\" is missing and cannot be made"},
      {"not a JAM area",
       [](NetworkFolder& f) {
         // All four files are there, so the area is not missing, but bytes of x carry no JAM
         // signature.
         for (const char* extension : {".jhr", ".jdt", ".jdx", ".jlr"}) {
           f.bases.files[std::string("ftn/fsx_dat") + extension] = std::string(1024, 'x');
         }
       },
       ProblemKind::FailsRun, "the network area \"ftn/fsx_dat\" cannot be used"},
      {"lock held by a tosser",
       [](NetworkFolder& f) {
         // The post comes first: without the files the area would be missing, not locked.
         f.postOnce();
         f.bases.held_elsewhere["ftn/fsx_dat.jhr"] = {{0, 1}};
       },
       ProblemKind::Surprise, "another program holds the lock of the network area \"ftn/fsx_dat\""},
      {"address of another form",
       [](NetworkFolder& f) { f.environment.entries[1] = "MIRVANDO_NETWORK_ADDRESS=21:1"; },
       ProblemKind::FailsRun, "MIRVANDO_NETWORK_ADDRESS is \"21:1\""},
      {"no address", [](NetworkFolder& f) { f.environment.entries.erase(f.environment.entries.begin() + 1); },
       ProblemKind::FailsRun, "MIRVANDO_NETWORK_ADDRESS is not set"},
      {"show flag unread",
       [](NetworkFolder& f) { f.environment.entries[2] = "MIRVANDO_NETWORK_SHOW=yes"; },
       ProblemKind::Surprise, "MIRVANDO_NETWORK_SHOW is \"yes\""},
      {"shown, but the board shows no list",
       [](NetworkFolder& f) { f.settings.ShowToCaller = false; }, ProblemKind::Surprise,
       "the network's list is to be shown, but line 13 shows no list"},
      {"list file's folder missing",
       [](NetworkFolder& f) { f.environment.entries.push_back("MIRVANDO_NETWORK_LIST=gone/N.ANS"); },
       ProblemKind::FailsRun, "the network's list file \"gone/N.ANS\" cannot be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    NetworkFolder folder;
    c.Arrange(folder);
    const CheckReport report = folder.check();
    // Exactly one, so a case that causes a second problem fails too. ASSERT leaves the test here,
    // so Problems[0] is never read from an empty list.
    ASSERT_EQ(1u, report.Problems.size()) << report.Text;
    EXPECT_EQ(c.Kind, report.Problems[0].Kind);
    // Position 0: the text must begin with c.What, and what follows is left open.
    EXPECT_EQ(0u, report.Problems[0].What.find(c.What)) << report.Problems[0].What;
  }
  // A fresh area is no problem when its folder takes files.
  NetworkFolder fresh;
  const CheckReport report = fresh.check();
  EXPECT_TRUE(report.Problems.empty()) << report.Text;
  EXPECT_NE(std::string::npos, report.Text.find("no area yet; the first post makes its four "
                                                "files in \"ftn\""));
}

}  // namespace
}  // namespace mirvando

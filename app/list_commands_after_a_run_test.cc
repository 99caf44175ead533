/*
 * Runs the door against a fake platform and then lets the sysop's export and show commands read
 * the list files it left there. Both sides share the same fake files and the same Mirvando.cfg, so
 * a disagreement about a file's name or layout shows up here. A test makes its calls first, then
 * runs a command and compares its status, its two outputs and, for the export, the order of file
 * operations.
 */
#include "sysop/list_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/run_door.h"
#include "callers/caller_record.h"
#include "export/list_json.h"
#include "export/list_snapshot.h"
#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

class ListCommandsAfterARun : public ::testing::Test {
 protected:
  ListCommandsAfterARun() {
    settings_ = {{1, "BBS\\Test Board"}, {2, "DOOR.SYS"}, {3, "LASTCALL.TXT"}, {4, "LASTCALL.ANS"},
                 {5, "255"},             {6, "10"},       {7, "1"},            {8, "1"},
                 {9, "0"},               {10, "N"},       {11, "1"},           {12, "1"},
                 {13, "N"},              {14, "N"},       {15, "4"},           {16, "20"}};
    fake_.files.files["Mirvando.cfg"] = testing::numberedLines(settings_, 16);
  }

  // One call of the door, which records the caller and shows nothing.
  void call(const std::string& name) {
    const std::map<int, std::string> drop = {{1, "COM1:"}, {2, "2400"},  {3, "8"},  {4, "1"},
                                             {10, name},   {11, "Leeds"}, {15, "30"}, {20, "GR"},
                                             {28, "3"},    {29, "4"}};
    fake_.files.files["DOOR.SYS"] = testing::numberedLines(drop, 29);
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_EQ(0, runDoor(fake_.platform));
  }

  // Must stay declared before access_, which is built from its members.
  testing::FakePlatform fake_;
  ListAccess access_{fake_.files, fake_.locks, 10000};
  std::map<int, std::string> settings_;
  CommandOutput output_;
};

TEST_F(ListCommandsAfterARun, ExportReadsTheListTheDoorWrote) {
  call("First Caller");
  call("Second Caller");
  const std::string colour = fake_.files.files["LASTCALL.ANS"];
  // Drops what the two runs logged, so that the log compared at the end holds the export's steps
  // alone.
  fake_.files.log.clear();

  EXPECT_EQ(kCommandSucceeded, exportFromSettings(ExportFormat::Json, "", access_, output_));
  EXPECT_EQ("", output_.Error);
  ListSnapshot snapshot = readListSnapshot(colour);
  // The list's text does not carry this time, so it is filled in by hand before comparing.
  snapshot.Updated = fake_.files.every_file_modified;
  EXPECT_EQ(renderListJson(snapshot), output_.Standard);
  EXPECT_EQ(2, snapshot.Count);
  EXPECT_EQ("Test Board", snapshot.BbsName);
  // ASSERT, because the lines below index both rows. The newest caller comes first.
  ASSERT_EQ(2u, snapshot.Rows.size());
  EXPECT_EQ(fixedWidth("Second Caller", 24), snapshot.Rows[0].Name);
  EXPECT_EQ(fixedWidth("First Caller", 24), snapshot.Rows[1].Name);
  // Read under the shared side of the list lock, never while a node writes.
  EXPECT_EQ((std::vector<std::string>{"read Mirvando.cfg", "lock LASTCALL.ANS.lock shared",
                                      "read LASTCALL.ANS", "unlock LASTCALL.ANS.lock"}),
            fake_.files.log);
}

// With code page 437 kept and the screen controls kept, the output must equal the file byte for
// byte.
TEST_F(ListCommandsAfterARun, ShowReadsTheChosenListFile) {
  call("First Caller");
  EXPECT_EQ(kCommandSucceeded,
            showFromSettings(ShowForm::Plain, TerminalText::CodePage437,
                             ScreenControls::Kept, access_, output_));
  EXPECT_EQ(fake_.files.files["LASTCALL.TXT"], output_.Standard);
  // Emptied so that the next comparison sees one command's output only.
  output_ = {};
  EXPECT_EQ(kCommandSucceeded,
            showFromSettings(ShowForm::Colour, TerminalText::CodePage437,
                             ScreenControls::Kept, access_, output_));
  EXPECT_EQ(fake_.files.files["LASTCALL.ANS"], output_.Standard);
}

TEST_F(ListCommandsAfterARun, SettingsThatCannotBeReadOrUsedFail) {
  fake_.files.files.erase("Mirvando.cfg");
  EXPECT_EQ(kCommandFailed, exportFromSettings(ExportFormat::Html, "", access_, output_));
  EXPECT_EQ("mirvando: cannot read Mirvando.cfg: No such file or directory\n", output_.Error);

  output_ = {};
  // One line short of the 16 needed: the file opens, but reading it runs past its end, which gives
  // a different message from a missing file.
  fake_.files.files["Mirvando.cfg"] = testing::numberedLines(settings_, 15);
  EXPECT_EQ(kCommandFailed,
            showFromSettings(ShowForm::Colour, TerminalText::Utf8,
                             ScreenControls::Kept, access_, output_));
  EXPECT_EQ("mirvando: Mirvando.cfg cannot be used: Input past end of file\n", output_.Error);
  EXPECT_EQ("", output_.Standard);
}

}  // namespace
}  // namespace mirvando

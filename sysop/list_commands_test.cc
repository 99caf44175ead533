/*
 * Runs runExport and runShow against a fake file system and a fake lock, and checks the status,
 * the two output texts and the log of file and lock operations. The fixture puts a colour list and
 * a plain list in place; a test then removes, damages or blocks a file and calls the command
 * through access_. Expected documents come from the same renderers the command uses, so these
 * tests judge which snapshot is rendered and where the document goes, not its layout. Both
 * commands append to the output they are given, so a test that loops resets output_ before the
 * next run.
 */
#include "sysop/list_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/list_html.h"
#include "export/list_json.h"
#include "export/list_snapshot.h"
#include "export/sample_lists_for_tests.h"
#include "text/code_page_437.h"
#include "test/fakes/fake_platform.h"

namespace mirvando {
namespace {

const char* const kHistory = "lists/Mirvando.Ans";
const char* const kPlain = "lists/Mirvando.Asc";

class ListCommands : public ::testing::Test {
 protected:
  // colour_ and plain_ keep copies of what was stored, so that expectListsUntouched has something
  // to compare the files with after a command.
  ListCommands() {
    const auto lists = testing::listsAfterCalls(testing::hostileCallers());
    colour_ = lists.Colour;
    plain_ = lists.Plain;
    files_.files[kHistory] = colour_;
    files_.files[kPlain] = plain_;
  }

  // The list stays at its default, WhichList::Board, which is why rendered() can expect
  // renderListJson and not the network's form.
  ExportRequest exportRequest(ExportFormat format, std::string output_path = "") const {
    ExportRequest request;
    request.Format = format;
    request.HistoryPath = kHistory;
    request.PlainListPath = kPlain;
    request.OutputPath = std::move(output_path);
    return request;
  }

  static std::string rendered(ExportFormat format, const ListSnapshot& snapshot) {
    return format == ExportFormat::Json ? renderListJson(snapshot) : renderListHtml(snapshot);
  }

  // Neither list file was written, whatever happened.
  void expectListsUntouched() {
    // The comparison is with the fixture's copies, so a test that stores another list must change
    // colour_ or plain_ as well. Indexing the map would also create an entry for an erased file.
    EXPECT_EQ(colour_, files_.files[kHistory]);
    EXPECT_EQ(plain_, files_.files[kPlain]);
    for (const std::string& entry : files_.log) {
      // rfind with position 0 can match only at the start, so this is a prefix test: an entry such
      // as "replace web/last.html" fails it.
      EXPECT_TRUE(entry.rfind("read ", 0) == 0 || entry.rfind("lock ", 0) == 0 ||
                  entry.rfind("unlock ", 0) == 0)
          << entry;
    }
  }

  testing::FakeFileSystem files_;
  // The locks write to the file system's own log, which puts holds and reads in one sequence.
  // files_ has to be declared before locks_, and both before access_, because members are
  // initialised in order of declaration.
  testing::FakeListLocks locks_{files_.log};
  ListAccess access_{files_, locks_, 10000};
  std::string colour_;
  std::string plain_;
  CommandOutput output_;
};

TEST_F(ListCommands, ExportGoesToStandardOutput) {
  // The time the list file was written goes with it.
  files_.modified[kHistory] = {2027, 1, 2, 3, 4, 5, -330};
  ListSnapshot expected = readListSnapshot(colour_);
  // readListSnapshot sees only the text; runExport adds the file's time afterwards, so the
  // expected snapshot needs it set by hand.
  expected.Updated = files_.modified[kHistory];
  for (ExportFormat format : {ExportFormat::Json, ExportFormat::Html}) {
    SCOPED_TRACE(format == ExportFormat::Json ? "json" : "html");
    output_ = {};
    files_.log.clear();
    EXPECT_EQ(kCommandSucceeded, runExport(exportRequest(format), access_, output_));
    EXPECT_EQ(rendered(format, expected), output_.Standard);
    EXPECT_EQ("", output_.Error);
    // The whole log is compared: one shared hold around one read, and nothing written. Looking up
    // the file's time adds no entry.
    EXPECT_EQ((std::vector<std::string>{std::string("lock ") + kHistory + ".lock shared",
                                        std::string("read ") + kHistory,
                                        std::string("unlock ") + kHistory + ".lock"}),
              files_.log);
  }
}

TEST_F(ListCommands, MissingOrEmptyListExportsAnEmptyList) {
  struct Case {
    const char* name;
    bool present;
    std::string text;
  };
  const Case kCases[] = {{"missing", false, ""},
                         {"empty", true, ""},
                         {"one empty line, as the recovery leaves it", true, "\r\n"}};
  for (const Case& c : kCases) {
    for (ExportFormat format : {ExportFormat::Json, ExportFormat::Html}) {
      SCOPED_TRACE(::testing::Message() << c.name << (format == ExportFormat::Json ? " json" : " html"));
      // Erasing first gives the "missing" case a folder without the list the constructor stored,
      // and keeps one case's text out of the next.
      files_.files.erase(kHistory);
      if (c.present) {
        files_.files[kHistory] = c.text;
      }
      output_ = {};
      EXPECT_EQ(kCommandSucceeded, runExport(exportRequest(format), access_, output_));
      // A default snapshot has no time, and runExport sets one only when the snapshot is Present.
      // An empty file therefore gives the same document as no file.
      EXPECT_EQ(rendered(format, ListSnapshot{}), output_.Standard);
      EXPECT_EQ("", output_.Error);
      EXPECT_EQ(c.present, files_.exists(kHistory));
    }
  }
}

TEST_F(ListCommands, DamagedListFailsWithAMessageAndIsLeftAsItIs) {
  // 0xC8 is the lower left corner of a double frame in code page 437. Cutting there lets a bad row
  // go in just before the bottom, or leaves the bottom off.
  const std::size_t bottom = colour_.find('\xc8');
  const std::string kDamaged[] = {
      "not a list at all\r\n",
      colour_.substr(0, bottom) + "row without its frame\r\n" + colour_.substr(bottom),
      colour_.substr(0, bottom) + "\r\n",
  };
  for (const std::string& damaged : kDamaged) {
    for (const char* output_path : {"", "web/last.html"}) {
      SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(damaged.substr(0, 20)) << " to "
                                        << output_path);
      // The damaged text becomes the expected one, so expectListsUntouched checks that the command
      // did not repair it. kDamaged holds its own strings and is not affected.
      colour_ = damaged;
      files_.files[kHistory] = damaged;
      output_ = {};
      EXPECT_EQ(kCommandFailed,
                runExport(exportRequest(ExportFormat::Html, output_path), access_, output_));
      EXPECT_EQ("", output_.Standard);
      // Position 0 means the message opens the error text. The detail between the parentheses is
      // left unchecked, as it differs with the damage.
      EXPECT_EQ(0u, output_.Error.find("mirvando: the list of callers in \"lists/Mirvando.Ans\" "
                                       "is damaged ("));
      EXPECT_NE(std::string::npos,
                output_.Error.find("); it was left as it is, and the next call replaces both "
                                   "list files with a list of its caller alone\n"));
      EXPECT_FALSE(files_.exists("web/last.html"));
      expectListsUntouched();
    }
    // --show prints either list as it stands, and gives the same answer.
    const std::string export_error = output_.Error;
    for (ShowForm form : {ShowForm::Colour, ShowForm::Plain}) {
      SCOPED_TRACE(form == ShowForm::Colour ? "--show colour" : "--show plain");
      output_ = {};
      const ListViewRequest request{form, kHistory, kPlain, TerminalText::CodePage437};
      EXPECT_EQ(kCommandFailed, runShow(request, access_, output_));
      // The plain list is intact and printed in full, yet the command fails, because runShow
      // judges the colour list whichever form is shown.
      EXPECT_EQ(form == ShowForm::Colour ? damaged : plain_, output_.Standard);
      EXPECT_EQ(export_error, output_.Error);
      expectListsUntouched();
    }
  }
}

TEST_F(ListCommands, UnreadableListFails) {
  files_.read_errors[kHistory] = ErrorNumber::PathFileAccessError;
  EXPECT_EQ(kCommandFailed, runExport(exportRequest(ExportFormat::Json), access_, output_));
  EXPECT_EQ("mirvando: cannot read \"lists/Mirvando.Ans\": Permission denied\n",
            output_.Error);
  EXPECT_EQ("", output_.Standard);
}

TEST_F(ListCommands, OutputFileGetsTheDocumentInOneReplacement) {
  EXPECT_EQ(kCommandSucceeded,
            runExport(exportRequest(ExportFormat::Html, "web/last.html"), access_, output_));
  EXPECT_EQ("", output_.Standard);
  EXPECT_EQ("", output_.Error);
  ListSnapshot expected = readListSnapshot(colour_);
  // No time was set for this file in files_.modified, so the fake's common time is expected.
  expected.Updated = files_.every_file_modified;
  EXPECT_EQ(renderListHtml(expected), files_.files["web/last.html"]);
  // The lock is released before the replacement: the document is made from the text already in
  // memory, so nodes do not wait while the page is written.
  EXPECT_EQ((std::vector<std::string>{std::string("lock ") + kHistory + ".lock shared",
                                      std::string("read ") + kHistory,
                                      std::string("unlock ") + kHistory + ".lock",
                                      "replace web/last.html"}),
            files_.log);
  EXPECT_EQ(colour_, files_.files[kHistory]);
}

TEST_F(ListCommands, OutputFileThatCannotBeWrittenFails) {
  files_.write_errors["web/last.json"] = ErrorNumber::DiskFull;
  EXPECT_EQ(kCommandFailed,
            runExport(exportRequest(ExportFormat::Json, "web/last.json"), access_, output_));
  EXPECT_EQ("mirvando: cannot write \"web/last.json\": No space left on device\n", output_.Error);
  // The document must not fall back to standard output when its file cannot be written.
  EXPECT_EQ("", output_.Standard);
}

TEST_F(ListCommands, OutputNamingAListFileIsRefused) {
  for (const char* path : {kHistory, kPlain}) {
    SCOPED_TRACE(path);
    output_ = {};
    files_.log.clear();
    EXPECT_EQ(kCommandFailed, runExport(exportRequest(ExportFormat::Json, path), access_, output_));
    EXPECT_NE(std::string::npos, output_.Error.find("names a list file"));
    // The refusal comes before the list is locked or read, so even a shared hold would fail this
    // check.
    EXPECT_TRUE(files_.log.empty());
    expectListsUntouched();
  }
}

TEST_F(ListCommands, ShowPrintsTheChosenListForTheTerminal) {
  struct Case {
    ShowForm form;
    TerminalText terminal;
    std::string expected;
  };
  // Only the Utf8 terminal converts; for CodePage437 the file's bytes must come out unchanged,
  // with Controls left at its default, Kept.
  const Case kCases[] = {
      {ShowForm::Colour, TerminalText::Utf8, codePage437ToUtf8(colour_)},
      {ShowForm::Colour, TerminalText::CodePage437, colour_},
      {ShowForm::Plain, TerminalText::Utf8, codePage437ToUtf8(plain_)},
      {ShowForm::Plain, TerminalText::CodePage437, plain_},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.form) << " "
                                      << static_cast<int>(c.terminal));
    output_ = {};
    const ListViewRequest request{c.form, kHistory, kPlain, c.terminal};
    EXPECT_EQ(kCommandSucceeded, runShow(request, access_, output_));
    EXPECT_EQ(c.expected, output_.Standard);
    EXPECT_EQ("", output_.Error);
  }
  expectListsUntouched();
}

// The sysop's command waits for a node's hold as long as a run would.
TEST_F(ListCommands, ListIsReadUnderTheSharedLockWithTheRunsTimeout) {
  // 3000 differs from the fixture's 10000, so a timeout not taken from the ListAccess passed in
  // would show up below.
  const ListAccess access{files_, locks_, 3000};
  const ListViewRequest request{ShowForm::Plain, kHistory, kPlain, TerminalText::Utf8};
  EXPECT_EQ(kCommandSucceeded, runShow(request, access, output_));
  EXPECT_EQ(kCommandSucceeded, runExport(exportRequest(ExportFormat::Json), access, output_));
  // --show plain reads the plain list, then the colour list to judge it as a
  // run reads it back, each under a shared hold.
  ASSERT_EQ(3u, locks_.requests.size());
  for (const testing::FakeListLocks::Request& lock : locks_.requests) {
    // The lock's name comes from the colour list even for the read of the plain one, so a single
    // lock guards both files.
    EXPECT_EQ(std::string(kHistory) + ".lock", lock.Path);
    EXPECT_EQ(LockKind::Shared, lock.Kind);
    EXPECT_EQ(3000, lock.TimeoutMs);
  }
}

// Only the plain list is gone. runShow returns with its note before it reaches the colour list,
// and the status is still success.
TEST_F(ListCommands, ShowWithoutAListSaysSo) {
  files_.files.erase(kPlain);
  const ListViewRequest request{ShowForm::Plain, kHistory, kPlain, TerminalText::Utf8};
  EXPECT_EQ(kCommandSucceeded, runShow(request, access_, output_));
  EXPECT_EQ("", output_.Standard);
  EXPECT_EQ("mirvando: no list yet: \"lists/Mirvando.Asc\" does not exist\n", output_.Error);
}

TEST_F(ListCommands, ShowOfAnUnreadableListFails) {
  // Only FileNotFound counts as "no list yet"; another error number is thrown on by readIfPresent
  // and becomes this failure.
  files_.read_errors[kHistory] = ErrorNumber::PermissionDenied;
  const ListViewRequest request{ShowForm::Colour, kHistory, kPlain, TerminalText::Utf8};
  EXPECT_EQ(kCommandFailed, runShow(request, access_, output_));
  EXPECT_EQ("", output_.Standard);
  EXPECT_EQ("mirvando: cannot read \"lists/Mirvando.Ans\": Permission denied\n", output_.Error);
}

}  // namespace
}  // namespace mirvando

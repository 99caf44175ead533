/*
 * Runs argument lists, as a board or a sysop would give them, through parseCommandLine and
 * compares the command, the message, the ignored words or the values that come back. Most cases
 * are rows of a table, and each row is a reading of its own, so rows can be added or moved freely.
 * Two option tables are used: the door's own, and a small one whose rows cover the three ways an
 * option takes a value. The usage text is checked as layout made from those same tables: where the
 * synopsis breaks, where the help column starts and how wide a line gets.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvando {
namespace {

// One reading and its outcome. Problem is compared with the whole message, so a row that should
// parse holds "" there, which also proves that no message was left behind.
struct Case {
  const char* Name;
  std::vector<std::string> Arguments;
  Command Action;
  const char* Problem;
};

// Compares the command and the message only. A row that goes through here says nothing about
// Values or IgnoredWords; tests that care about those look at the CommandLine themselves.
void expectParsed(const Case& c, const std::vector<OptionEntry>& options) {
  // Every row fails at the same two lines below, so the trace is what tells which row it was.
  // EXPECT rather than ASSERT lets both comparisons report.
  SCOPED_TRACE(c.Name);
  const CommandLine line = parseCommandLine(c.Arguments, options);
  EXPECT_EQ(c.Action, line.Action);
  EXPECT_EQ(c.Problem, line.Problem);
}

// Several rows rest on how getopt_long answers. It takes "--drop=x" as short for "--dropfile", and
// acceptedOption refuses it because "--drop", the part before "=", is not the whole name. For
// "--check=yes" it sets optopt to the row's own code, so the message can say that the option takes
// no value. "--dropfile -x" passes because a required value is the next argument, whatever it
// starts with.
TEST(CommandLine, DoorOptions) {
  const Case cases[] = {
      {"no arguments: a normal run", {}, Command::Run, ""},
      {"a node number", {"1"}, Command::Run, ""},
      {"a drop file's name and a node", {"/bbs/node1/DOOR.SYS", "1"}, Command::Run, ""},
      {"an empty word", {""}, Command::Run, ""},
      {"help", {"--help"}, Command::Help, ""},
      {"short help", {"-h"}, Command::Help, ""},
      {"version", {"--version"}, Command::Version, ""},
      {"check", {"--check"}, Command::Check, ""},
      {"check with a node number", {"--check", "1"}, Command::Check, ""},
      {"check given twice", {"--check", "--check"}, Command::Check, ""},
      {"help ends the reading", {"--help", "--no-such"}, Command::Help, ""},
      {"version after check", {"--check", "--version"}, Command::Version, ""},
      {"unknown long option", {"--chek"}, Command::UsageError, "unknown option \"--chek\""},
      {"an abbreviated option", {"--che"}, Command::UsageError, "unknown option \"--che\""},
      {"an abbreviated option with a value", {"--drop=x"}, Command::UsageError,
       "unknown option \"--drop\""},
      {"unknown short option", {"-x"}, Command::UsageError, "unknown option \"-x\""},
      {"a node number written as an option", {"-N1"}, Command::UsageError,
       "unknown option \"-N1\""},
      {"a lone dash", {"-"}, Command::UsageError, "unknown option \"-\""},
      {"unknown option before help", {"--no-such", "--help"}, Command::UsageError,
       "unknown option \"--no-such\""},
      {"unknown option with a value", {"--colour=red"}, Command::UsageError,
       "unknown option \"--colour\""},
      // The message may reach a terminal: a refused word's control bytes are
      // shown, never sent as they are.
      {"unknown option with an escape", {"--\x1b[2Jx"}, Command::UsageError,
       "unknown option \"--^[[2Jx\""},
      {"a value where none is taken", {"--check=yes"}, Command::UsageError,
       "--check takes no value"},
      {"words after the end of options", {"--", "--help", "-x"}, Command::Run, ""},
      {"a drop file for a command that reads none", {"--show", "--dropfile", "x"},
       Command::UsageError, "--dropfile goes with a run or --check"},
      {"a drop file path that looks like an option", {"--dropfile", "-x"}, Command::Run, ""},
  };
  for (const Case& c : cases) {
    expectParsed(c, doorOptions());
  }
}

// The words come by two routes. "DOOR.SYS" and "3" are returned one at a time during the reading,
// as code 1, while "-v" stands after "--", where getopt_long stops, and is added by the loop that
// follows. The "--" itself is not kept.
TEST(CommandLine, IgnoredWordsAreKeptInOrder) {
  const CommandLine line = parseCommandLine({"DOOR.SYS", "--check", "3", "--", "-v"});
  EXPECT_EQ(Command::Check, line.Action);
  EXPECT_EQ((std::vector<std::string>{"DOOR.SYS", "3", "-v"}), line.IgnoredWords);
}

// getopt_long keeps its place between calls; each reading starts afresh,
// even after one that stopped in the middle of an argument.
TEST(CommandLine, EachReadingStartsAfresh) {
  // The refusal comes at "N", with "1" still unread inside the same argument. If optind were not
  // set to 0, the next reading could go on from that spot instead of from its own first argument.
  EXPECT_EQ("unknown option \"-N1\"", parseCommandLine({"-N1"}).Problem);
  EXPECT_EQ("unknown option \"-x\"", parseCommandLine({"-x", "--check"}).Problem);
  // "plain" is used up as the word of "--show", by moving optind past it, so only "7" is left
  // among the ignored words.
  const CommandLine line = parseCommandLine({"7", "--show", "plain"});
  EXPECT_EQ(Command::Show, line.Action);
  EXPECT_EQ((std::vector<std::string>{"7"}), line.IgnoredWords);
  // Another early end: "--help" returns with "-N1" never looked at, and the reading after it must
  // still begin at its first argument.
  EXPECT_EQ(Command::Help, parseCommandLine({"--help", "-N1"}).Action);
  EXPECT_EQ(Command::Check, parseCommandLine({"--check"}).Action);
}

// Options that take values, in the shape that commands showing or exporting
// the list will have: reading values is the table's business, so a new
// command needs no new parsing. The door's own commands stand in for them
// here (Help for "--show", Version for "--export"), with the reading going on.
const std::vector<OptionEntry>& optionsWithValues() {
  // Static because callers get a reference. "--output" asks for Command::Run, which marks it as an
  // option that only adds to a command, and its 'o' is the one short name here that takes a value.
  // "--show" and "--export" use ReadOn although Help and Version stop the reading in the door's
  // table: stopping belongs to the row, not to the command.
  static const std::vector<OptionEntry> options = {
      {"--check", 0, Command::Check, {}, OptionValue::None, {}, "", "check",
       AfterOption::ReadOn},
      {"--show", 0, Command::Help, {}, OptionValue::OptionalWord, {"colour", "plain"},
       "[colour|plain]", "show", AfterOption::ReadOn},
      {"--export", 0, Command::Version, {}, OptionValue::Required, {"json", "html"},
       "json|html", "export", AfterOption::ReadOn},
      {"--output", 'o', Command::Run, {Command::Version}, OptionValue::Required, {}, "FILE",
       "where", AfterOption::ReadOn},
  };
  return options;
}

// An optional word is looked for only when the next argument does not start with "-". So "--show
// --show=plain" is one option without a word and then one with it, while "--show 7" takes "7" as
// the word and refuses it. A required value has no such test, which is why "-list.html" is
// accepted as a file name.
TEST(CommandLine, OptionsWithValues) {
  const Case cases[] = {
      {"optional word left out", {"--show"}, Command::Help, ""},
      {"optional word given", {"--show", "plain"}, Command::Help, ""},
      {"optional word attached", {"--show=colour"}, Command::Help, ""},
      {"other word after an optional one is refused", {"--show", "7"}, Command::UsageError,
       "--show takes colour or plain, not \"7\""},
      {"an option after an optional word left out", {"--show", "--show=plain"}, Command::Help, ""},
      {"attached word not allowed", {"--show=red"}, Command::UsageError,
       "--show takes colour or plain, not \"red\""},
      {"a word not allowed with a code page 437 byte", {"--show=\xdb"}, Command::UsageError,
       "--show takes colour or plain, not \"\\xDB\""},
      {"required value", {"--export", "json"}, Command::Version, ""},
      {"required value missing", {"--export"}, Command::UsageError, "--export needs json or html"},
      {"required value not allowed", {"--export", "xml"}, Command::UsageError,
       "--export takes json or html, not \"xml\""},
      {"any value for a file", {"--export=html", "--output", "-list.html"}, Command::Version, ""},
      {"short name with a value", {"--export", "html", "-o", "x"}, Command::Version, ""},
      {"file name missing", {"--export", "json", "--output"}, Command::UsageError,
       "--output needs FILE"},
      {"an added option without its command", {"--check", "--output", "x"}, Command::UsageError,
       "--output goes with --export"},
  };
  for (const Case& c : cases) {
    expectParsed(c, optionsWithValues());
  }
  // The table above compares no values, so the map is checked here, once with the value as the
  // next argument and once attached with "=".
  const CommandLine line =
      parseCommandLine({"--export", "html", "--output=list.html"}, optionsWithValues());
  EXPECT_EQ("html", line.Values.at("--export"));
  EXPECT_EQ("list.html", line.Values.at("--output"));
  // A word left out must leave no entry at all, since the entry's absence is how a command knows
  // to use its default. An empty string in the map would be a different answer.
  EXPECT_EQ(0u, parseCommandLine({"--show"}, optionsWithValues()).Values.count("--show"));
  EXPECT_EQ("plain", parseCommandLine({"--show", "plain"}, optionsWithValues()).Values.at("--show"));
}

// What clashes is two different commands, not two options: "--check --check" is accepted because
// both ask for the same one. The message names them in the order given.
TEST(CommandLine, TwoCommandsCannotBeGivenTogether) {
  const Case c = {"check and export", {"--check", "--export", "json"}, Command::UsageError,
                  "--check and --export cannot be given together"};
  expectParsed(c, optionsWithValues());
}

TEST(CommandLine, UsageListsEveryOption) {
  const std::string usage = usageText();
  // Position 0 means the text begins with this. The opening "Usage: mirvando [" is 17 columns, and
  // the parts up to "--help" bring the line to 78. " | --version]" needs 13 more, which passes 80,
  // so it moves to a new line indented by 15, and its bar falls under the bracket. The bars inside
  // "[colour|plain]" have no spaces around them and are no place to break.
  EXPECT_EQ(0u, usage.find("Usage: mirvando [--check | --show [colour|plain] | --export json|html | "
                           "--help\n                | --version]\n"));
  // Every line fits a terminal of 80 columns.
  std::size_t start = 0;
  // Only text closed by a line end is measured, so a last line without one would slip through; the
  // check of usage.back() below rules that out.
  for (std::size_t end = usage.find('\n'); end != std::string::npos;
       start = end + 1, end = usage.find('\n', start)) {
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
  }
  // "  -h, --help" is 12 characters, padded to the help column at 24. An option without a short
  // name gets four spaces in place of "-h, ", which keeps the long names lined up.
  EXPECT_NE(std::string::npos, usage.find("\n  -h, --help            show this text\n"));
  EXPECT_NE(std::string::npos,
            usage.find("\n      --check           explain Mirvando.cfg line by line and what a "
                       "run\n                        would do with it (exit status 1 when a run "
                       "would fail)\n"));
  EXPECT_NE(std::string::npos, usage.find("\n      --version         show the version\n"));
  EXPECT_EQ('\n', usage.back());

  // "--output" is missing from the synopsis because it asks for no command of its own, yet it has
  // its entry in the option list.
  const std::string with_values = usageText(optionsWithValues());
  EXPECT_NE(std::string::npos, with_values.find("[--check | --show [colour|plain] | --export json|html]"));
  EXPECT_NE(std::string::npos, with_values.find("\n  -o, --output FILE     where\n"));
}

}  // namespace
}  // namespace mirvando

namespace mirvando {
namespace {

// Runs the door's own table again, this time comparing the values kept.
TEST(CommandLine, ListCommands) {
  struct ListCase {
    const char* Name;
    std::vector<std::string> Arguments;
    Command Action;
    std::map<std::string, std::string, std::less<>> Values;
    const char* Problem;
  };
  // "--show" takes at most one word: "3" straight after it is refused, but after "plain" it is
  // just an ignored word. "--network" has no value, so it is kept as an empty entry, the only
  // trace that it was given.
  const ListCase cases[] = {
      {"show the colour list", {"--show"}, Command::Show, {}, ""},
      {"show the plain list", {"--show", "plain"}, Command::Show, {{"--show", "plain"}}, ""},
      {"a word after show that is no form", {"--show", "rainbow"}, Command::UsageError, {}, ""},
      {"a node number after show", {"--show", "3"}, Command::UsageError, {}, ""},
      {"show, then a word it does not take", {"--show", "plain", "3"}, Command::Show,
       {{"--show", "plain"}}, ""},
      {"export json", {"--export", "json"}, Command::Export, {{"--export", "json"}}, ""},
      {"export html to a file",
       {"--export=html", "--output", "/var/www/last.html"},
       Command::Export,
       {{"--export", "html"}, {"--output", "/var/www/last.html"}},
       ""},
      {"export without a format", {"--export"}, Command::UsageError, {}, ""},
      {"output without export", {"--output", "x.json"}, Command::UsageError, {}, ""},
      {"show and export together", {"--show", "--export", "json"}, Command::UsageError, {}, ""},
      {"a drop file for the run", {"--dropfile", "/bbs/node7/DOOR.SYS", "7"}, Command::Run,
       {{"--dropfile", "/bbs/node7/DOOR.SYS"}}, ""},
      {"a drop file attached", {"--dropfile=door32.sys"}, Command::Run,
       {{"--dropfile", "door32.sys"}}, ""},
      {"a drop file for the check", {"--check", "--dropfile", "saved/DOOR.SYS"}, Command::Check,
       {{"--dropfile", "saved/DOOR.SYS"}}, ""},
      {"a drop file without its path", {"--dropfile"}, Command::UsageError, {}, ""},
      {"an empty drop file path", {"--dropfile="}, Command::UsageError, {}, ""},
      {"the network's list shown", {"--show", "plain", "--network"}, Command::Show,
       {{"--show", "plain"}, {"--network", ""}}, ""},
      {"the network's list exported", {"--network", "--export", "json"}, Command::Export,
       {{"--export", "json"}, {"--network", ""}}, ""},
      {"the network's list without a command", {"--network"}, Command::UsageError, {}, ""},
      {"the network's list with the check", {"--check", "--network"}, Command::UsageError, {},
       ""},
      {"the network option takes no value", {"--show", "--network=yes"}, Command::UsageError, {},
       ""},

  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const CommandLine line = parseCommandLine(c.Arguments);
    EXPECT_EQ(c.Action, line.Action);
    // For a refusal it is enough that some message is set; the exact wording is compared in the
    // other tables.
    if (c.Action == Command::UsageError) {
      EXPECT_NE("", line.Problem);
    } else {
      // The whole map is compared, so a value kept by mistake fails as well as a missing one.
      EXPECT_EQ(c.Values, line.Values);
    }
  }
}

}  // namespace
}  // namespace mirvando

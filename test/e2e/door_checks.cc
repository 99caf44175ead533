/*
 * Prepares the input of a door run and checks the files it leaves. Builders for configuration,
 * drop file and history start from defaults and change a few lines, and setUpDoor writes the first
 * two before the run. Afterwards the list checks read the files back, take the credit wording from
 * them, and compare the rest with a list built from the expected screen. They record failures
 * without ending the test and return the colour text, from which the caller can work out the
 * expected streams. Two probes tell what the machine itself offers.
 */
#include "test/e2e/door_checks.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include <cstdio>

#include "test/e2e/command_run.h"

namespace mirvando::e2e {

bool systemLogListens() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "/dev/log");
  // A log socket can be of either type, and connecting with the wrong one fails, so both are tried
  // before the answer is no.
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
      ::close(fd);
    }
    if (connected) {
      return true;
    }
  }
  return false;
}

// Finding the program is not enough, since a container may forbid tracing. A trial run on
// /bin/true settles it.
bool straceWorks() {
  if (access(kStrace, X_OK) != 0) {
    return false;
  }
  const CommandResult probe = runCommand("/", {kStrace, "-qq", "-o", "/dev/null", "/bin/true"});
  return probe.ExitStatus == 0;
}

// The log file is expected just when something was logged and no system log was listening. The
// names come back sorted, so compare them with a sorted directory listing.
std::vector<std::string> withSysopLog(std::vector<std::string> names, bool wrote_to_log) {
  if (wrote_to_log && !systemLogListens()) {
    names.push_back("Mirvando.log");
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The row for the default drop file's caller; a change to those defaults has to be repeated here.
std::string adaBody() {
  return rowBody("Ada Lovelace", "London, UK", " Dec.23", " 1:45p", " 38.4", "  1 ");
}

ConfigFile quietDisplayConfig() {
  ConfigFile config = defaultConfig();
  config.line(13) = "N";
  return config;
}

DropFileText remoteCaller(const std::string& port_word, const std::string& graphics) {
  DropFileText drop = defaultDropFile();
  drop.line(1) = port_word;
  drop.line(3) = "8";
  drop.line(20) = graphics;
  return drop;
}

// Both files get the same line ending. Call it before run(); a test that wants other contents can
// write over them afterwards.
void setUpDoor(const DoorHarness& h, const ConfigFile& config, const DropFileText& drop,
               std::string_view eol) {
  h.writeFile("Mirvando.cfg", config.text(eol));
  h.writeFile("DOOR.SYS", drop.text(eol));
}

// Rows run from the newest caller back, the same for a given n. The numbers wrap to keep the
// columns even: days go from 22 down to 3, hours from 1 to 11, nodes from 1 to 9.
std::vector<Row> sampleRows(int n) {
  std::vector<Row> rows;
  for (int i = 0; i < n; ++i) {
    // Walking back through the colour cycle (0, 31) ... (0, 37), (1, 31) ...
    // (1, 37) from (1, 33), its tenth place.
    int place = ((9 - i) % 14 + 14) % 14;
    int intensity = place / 7;
    int colour = 31 + place % 7;
    char name[32];
    char from[32];
    char date[16];
    char time[16];
    char node[8];
    std::snprintf(name, sizeof name, "Caller %02d", i + 1);
    std::snprintf(from, sizeof from, "Town %02d, ST", i + 1);
    std::snprintf(date, sizeof date, " Dec.%2d", 22 - i % 20);
    std::snprintf(time, sizeof time, "%2d:%02dp", 1 + i % 11, (i * 7) % 60);
    std::snprintf(node, sizeof node, "  %d ", 1 + i % 9);
    rows.push_back(
        Row{rowColour(intensity, colour), rowBody(name, from, date, time, " 2400", node)});
  }
  return rows;
}

// Board name and credit differ from the current ones, so old text carried over into the new list
// shows up as a difference.
std::string historyFile(const std::vector<Row>& rows) {
  ListScreen screen;
  screen.BbsName = "Old Name";
  screen.Count = static_cast<int>(rows.size());
  screen.Credit = "| an earlier credit text, worded otherwise" + repeat(' ', 16) + " /";
  screen.Rows = rows;
  return colourList(screen);
}

std::string expectListFiles(const DoorHarness& h, ListScreen screen,
                            const std::string& colour_name, const std::string& plain_name) {
  std::optional<std::string> colour = h.readFile(colour_name);
  std::optional<std::string> plain = h.readFile(plain_name);
  if (!colour || !plain) {
    ADD_FAILURE() << "list files missing: " << colour_name << (colour ? " present" : " missing")
                  << ", " << plain_name << (plain ? " present" : " missing");
    return "";
  }
  // The credit wording is taken from the files themselves, so it may change without breaking
  // tests; the other text is compared in full.
  screen.Credit = creditTextOf(*colour, *plain, screen.LetterColour);
  EXPECT_EQ(visible(*colour), visible(colourList(screen))) << colour_name;
  EXPECT_EQ(visible(*plain), visible(plainList(screen))) << plain_name;
  return *colour;
}

// For runs that end before the plain list is written.
std::string expectColourFile(const DoorHarness& h, ListScreen screen,
                             const std::string& colour_name) {
  std::optional<std::string> colour = h.readFile(colour_name);
  if (!colour) {
    ADD_FAILURE() << colour_name << " missing";
    return "";
  }
  // The credit line without its colour sequences lies between the letter
  // colour and the reset.
  std::string line = creditLineOf(*colour);
  std::size_t around = screen.LetterColour.size() + kReset.size();
  // On a shorter line the unsigned subtraction would wrap round. The credit is then left as given
  // for the comparison below.
  if (line.size() >= around) {
    screen.Credit = creditTextOfLine(line.substr(screen.LetterColour.size(), line.size() - around));
  }
  EXPECT_EQ(visible(*colour), visible(colourList(screen))) << colour_name;
  return *colour;
}

ListScreen defaultScreen(std::vector<Row> rows) {
  ListScreen screen;
  // Must come before the move, which leaves rows without its contents.
  screen.Count = static_cast<int>(rows.size());
  screen.Rows = std::move(rows);
  return screen;
}

// Takes the lines between the first one with kTeeLeft and the next one with kBottomLeft, leaving
// out both. Without a first border the result is empty; without a last one it runs to the end of
// the file.
std::vector<std::string> rowLinesOf(const std::string& file) {
  std::vector<std::string> rows;
  bool in_rows = false;
  for (const std::string& line : fileLines(file)) {
    if (!in_rows) {
      in_rows = line.find(kTeeLeft) != std::string::npos;
      continue;
    }
    if (line.find(kBottomLeft) != std::string::npos) {
      break;
    }
    rows.push_back(line);
  }
  return rows;
}

std::string describe(const RunResult& result) {
  return "\nexit status " + std::to_string(result.ExitStatus) +
         (result.TimedOut ? " (timed out)" : "") + ", steps done " +
         std::to_string(result.StepsDone) + "\nmodem:\n" + visible(result.Modem) + "\nlocal:\n" +
         visible(result.Local);
}

// Fits a list with a single MORE prompt, answered here with Return. The text returned includes the
// end prompt itself.
std::string shownUpToTheEndPrompt(const DoorHarness& h, const LongList& list) {
  ShowPlan plan;
  plan.File = expectColourFile(h, defaultScreen(list.rowsAfter()));
  plan.MoreKeys = "\r";
  const std::string full = "\r" + expectedShow(plan).Modem;
  return full.substr(0, full.find(kEndPrompt) + kEndPrompt.size());
}

// Counts without overlap: "aa" is found twice in "aaaa". The piece must not be empty, or the
// search would not move on.
int countOf(const std::string& text, const std::string& piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + piece.size())) {
    ++count;
  }
  return count;
}

// Shifts the 94 characters from "!" to "~" by half their number, so applying it twice restores the
// text: "A" (65) becomes "p" (112), and "p" becomes "A" again. Blanks and line ends stay as they
// are.
std::string rot47(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 33 && c <= 126) {
      c = static_cast<char>(33 + (c - 33 + 47) % 94);
    }
  }
  return out;
}

}  // namespace mirvando::e2e

// Every door entry's wrapper in README.md, copied out as a sysop copies it
// and run as the board would run it: with the board's words, its drop file
// and the caller's line (the door's terminal, or a socket on the descriptor
// the board names). The wrapper starts `mirvando` from the PATH: here a
// stand-in that is the built door, or with MIRVANDO_WRAPPERS_DOOR=installed
// the one a package installed (PATH /usr/bin:/bin, as CI's package stage
// runs it). Only the board's folder /srv/bbs is moved into the scratch
// folder, as a sysop edits it to their own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test/e2e/door_checks.h"

namespace mirvando::e2e {
namespace {

using SocketKind = DoorHarness::SocketKind;

constexpr int kSocketFd = 5;
// A name with byte 255: a telnet line sends it doubled, a raw one as it is.
const std::string kCallerName = "Ada\xffLovelace";

// One wrapper as the README shows it.
struct Wrapper {
  std::string Heading;             // the bold words before it: "ENiGMA½", "WWIV 5", ...
  std::string Script;              // the lines, without the README's indent
  std::vector<std::string> Words;  // what its comment says the board passes: NODE DROPFILE ...
};

std::string boldHeading(const std::string& line) {
  const std::size_t end = line.find("**", 2);
  return end == std::string::npos ? std::string() : line.substr(2, end - 2);
}

// The words after "run.sh" in the wrapper's comment line.
std::vector<std::string> boardWords(const std::string& script) {
  std::istringstream lines(script);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t at = line.find("run.sh");
    if (line.rfind("#", 0) == 0 && at != std::string::npos) {
      std::istringstream words(line.substr(at + 6));
      std::vector<std::string> found;
      for (std::string word; words >> word;) {
        found.push_back(word);
      }
      return found;
    }
  }
  return {};
}

// Every indented block of the README that starts with "#!/bin/sh".
std::vector<Wrapper> readmeWrappers() {
  std::ifstream readme(MIRVANDO_README);
  std::vector<Wrapper> wrappers;
  std::string heading;
  std::string line;
  bool in_block = false;
  while (std::getline(readme, line)) {
    const bool indented = line.rfind("    ", 0) == 0;
    if (in_block && (indented || line.empty())) {
      if (indented) {
        wrappers.back().Script += line.substr(4) + "\n";
      }
      continue;
    }
    in_block = false;
    if (line.rfind("**", 0) == 0) {
      heading = boldHeading(line);
    } else if (line == "    #!/bin/sh") {
      wrappers.push_back({heading, "#!/bin/sh\n", {}});
      in_block = true;
    }
  }
  for (Wrapper& wrapper : wrappers) {
    wrapper.Words = boardWords(wrapper.Script);
  }
  return wrappers;
}

// How a board hands the door its caller.
enum class CallerLine { Terminal, TelnetSocket, RawSocket };

// A board as a wrapper meets it: the drop file it writes and where, the
// caller's line.
struct Board {
  const char* Heading;  // the README's bold words before the wrapper
  std::string DropFile;  // where the board writes it, below the scratch "bbs" folder
  std::string Text;      // %d: the socket's descriptor; empty: a DOOR.SYS of COM1:
  CallerLine Line;
};

const std::string kDoor32Type2 =
    "2\r\n%d\r\n38400\r\nBBS\r\n1\r\nAda Lovelace\r\n" + kCallerName + "\r\n30\r\n60\r\n1\r\n1\r\n";

const Board kBoards[] = {
    {"Caller on the door's terminal", "node1/DOOR.SYS", "", CallerLine::Terminal},
    {"Caller on a socket the BBS hands over", "node1/DOOR.SYS", "", CallerLine::TelnetSocket},
    {"ENiGMA½", "drop/node1/door32.sys",
     "2\r\n-1\r\n115200\r\nENiGMA-BBS\r\n1\r\nAda Lovelace\r\n" + kCallerName +
         "\r\n30\r\n546\r\n1\r\n1\r\n",
     CallerLine::Terminal},
    {"Synchronet", "node1/DOOR32.SYS", kDoor32Type2, CallerLine::RawSocket},
    {"Mystic", "temp1/door32.sys", kDoor32Type2, CallerLine::TelnetSocket},
    {"WWIV 5", "e/1/temp/door32.sys",
     "0\r\n%d\r\n38400\r\nWWIV 5.9\r\n1\r\nAda Lovelace\r\n" + kCallerName +
         "\r\n30\r\n3600\r\n1\r\n1\r\n",
     CallerLine::TelnetSocket},
    {"Magicka", "node1/door32.sys", kDoor32Type2, CallerLine::Terminal},
    {"Several nodes.", "node1/DOOR.SYS", "", CallerLine::Terminal},
};

const Board* boardFor(const std::string& heading) {
  for (const Board& board : kBoards) {
    if (heading.rfind(board.Heading, 0) == 0) {
      return &board;
    }
  }
  return nullptr;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string dropFileText(const Board& board) {
  if (board.Text.empty()) {
    DropFileText drop = remoteCaller("COM1:");
    drop.line(10) = kCallerName;
    return drop.text();
  }
  return replaceAll(board.Text, "%d", std::to_string(kSocketFd));
}

// The board's folder in the scratch folder: the door's folder with its
// Mirvando.cfg, a folder of its own for node 1 (whose line 2 names that
// node's DOOR.SYS), and the drop file where the board writes it.
void setUpBoard(const DoorHarness& h, const Board& board) {
  const std::string bbs = h.path("bbs");
  for (const char* folder : {"bbs", "bbs/doors", "bbs/doors/lastcall", "bbs/doors/lastcall/node1",
                             "bbs/node1", "bbs/drop", "bbs/drop/node1", "bbs/temp1", "bbs/e",
                             "bbs/e/1", "bbs/e/1/temp", "bin"}) {
    h.makeDir(folder);
  }
  ConfigFile config = defaultConfig();
  h.writeFile("bbs/doors/lastcall/Mirvando.cfg", config.text());
  config.line(2) = bbs + "/node1/DOOR.SYS";
  h.writeFile("bbs/doors/lastcall/node1/Mirvando.cfg", config.text());
  h.writeFile("bbs/" + board.DropFile, dropFileText(board));
}

// What the board passes for each word of the wrapper's comment.
std::vector<std::string> boardArguments(const DoorHarness& h, const Wrapper& wrapper,
                                        const Board& board) {
  std::vector<std::string> arguments;
  const std::string drop_file = h.path("bbs/" + board.DropFile);
  for (const std::string& word : wrapper.Words) {
    if (word == "NODE" || word == "INSTANCE") {
      arguments.push_back("1");
    } else if (word == "DROPFILE") {
      arguments.push_back(drop_file);
    } else if (word == "SOCKET" || word == "DESCRIPTOR") {
      arguments.push_back(std::to_string(kSocketFd));
    } else if (word == "TEMPFOLDER") {
      arguments.push_back(drop_file.substr(0, drop_file.rfind('/')));
    } else {
      ADD_FAILURE() << "a word the test does not know in the wrapper's comment: " << word;
    }
  }
  return arguments;
}

// The wrapper as a sysop saves it: /srv/bbs moved to the scratch folder,
// made executable.
std::string saveWrapper(const DoorHarness& h, const Wrapper& wrapper, std::size_t number) {
  const std::string name = "run" + std::to_string(number) + ".sh";
  h.writeFile(name, replaceAll(wrapper.Script, "/srv/bbs", h.path("bbs")));
  EXPECT_EQ(0, chmod(h.path(name).c_str(), 0755));
  return h.path(name);
}

// The PATH the wrapper finds `mirvando` on.
std::string doorPath(const DoorHarness& h) {
  const char* door = std::getenv("MIRVANDO_WRAPPERS_DOOR");
  if (door != nullptr && std::string(door) == "installed") {
    return "/usr/bin:/bin";
  }
  EXPECT_EQ(0, symlink(MIRVANDO_BINARY, h.path("bin/mirvando").c_str()));
  return h.path("bin") + ":/usr/bin:/bin";
}

// The name as it reaches the caller.
std::string nameOnTheLine(CallerLine line) {
  return line == CallerLine::TelnetSocket ? "Ada\xff\xffLovelace" : kCallerName;
}

TEST(ReadmeWrappers, EachRunsTheInstalledDoorForItsBoard) {
  const std::vector<Wrapper> wrappers = readmeWrappers();
  ASSERT_GE(wrappers.size(), 8u) << "the README's door entries were not found";
  for (std::size_t i = 0; i < wrappers.size(); ++i) {
    const Wrapper& wrapper = wrappers[i];
    SCOPED_TRACE(wrapper.Heading + "\n" + wrapper.Script);
    EXPECT_EQ(std::string::npos, wrapper.Script.find("/usr/local/bin"));
    const Board* board = boardFor(wrapper.Heading);
    ASSERT_NE(nullptr, board) << "a wrapper under a heading the test knows no board for";
    DoorHarness h;
    setUpBoard(h, *board);
    h.setDoorCommand({saveWrapper(h, wrapper, i)});
    h.setArguments(boardArguments(h, wrapper, *board));
    h.setEnv("PATH", doorPath(h));
    if (board->Line != CallerLine::Terminal) {
      h.attachModemAsSocket(SocketKind::Pair, kSocketFd);
    }
    const Stream caller = board->Line == CallerLine::Terminal ? Stream::Local : Stream::Modem;
    h.answer(caller, kEndPrompt, "x");
    const RunResult result = h.run();
    EXPECT_FALSE(result.TimedOut) << describe(result);
    EXPECT_EQ(0, result.ExitStatus) << describe(result);
    const std::string& seen = caller == Stream::Local ? result.Local : result.Modem;
    EXPECT_NE(std::string::npos, seen.find(nameOnTheLine(board->Line))) << describe(result);
    EXPECT_NE(std::string::npos, seen.find(kEndPrompt)) << describe(result);
    // Recorded in the door's folder the wrapper went to.
    const std::string lists = h.readFile("bbs/doors/lastcall/LASTCALL.ANS").value_or("") +
                              h.readFile("bbs/doors/lastcall/node1/LASTCALL.ANS").value_or("");
    EXPECT_NE(std::string::npos, lists.find(kCallerName)) << visible(lists);
  }
}

}  // namespace
}  // namespace mirvando::e2e

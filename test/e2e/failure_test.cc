// Failures: the error log, the port-definition message and the errors that
// end a run with exit status 255.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <functional>

#include "test/e2e/command_run.h"
#include "test/e2e/door_checks.h"

namespace mirvando::e2e {
namespace {

// Second line of the log entries for section 500. The entries for 600 and 910 stand without it,
// and those for 700 carry a modem line instead.
const std::string kInUseHint = "(Possibly in use on other Node ?)\r\n";

// A small tmpfs, unmounted again when the test ends.
class TmpfsMount {
 public:
  // Mounting needs privileges, so a failure is only remembered: mounted() tells the test to skip,
  // and the destructor then leaves the path alone.
  TmpfsMount(const std::string& path, const std::string& size) : path_(path) {
    mkdir(path.c_str(), 0755);
    mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~TmpfsMount() {
    if (mounted_) {
      // MNT_DETACH takes the mount out of the tree at once, even if something still holds a file
      // open in it.
      umount2(path_.c_str(), MNT_DETACH);
    }
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// Makes a file immutable (not even root may write it) until the test ends.
class ImmutableFile {
 public:
  explicit ImmutableFile(const std::string& path) : path_(path) {
    // The flag needs privileges and a file system that knows it; a status other than 0 leaves
    // set() false, and the test skips. The path stands in single quotes for the shell, so it must
    // not contain one itself.
    set_ = std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) == 0;
  }
  ~ImmutableFile() {
    if (set_) {
      // The flag has to go before the file can be removed or renamed again, by root as well.
      int ignored = std::system(("chattr -i '" + path_ + "'").c_str());
      (void)ignored;
    }
  }
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  bool set() const { return set_; }

 private:
  std::string path_;
  bool set_ = false;
};

// Each case breaks one thing, makes one run and compares the error log and the modem's output byte
// for byte. The run still ends with status 0, because a logged error is an orderly end;
// UntrappedError below covers those that give 255.
TEST(ErrorLog, FailuresAfterTheListsAreWrittenAreLogged) {
  struct Case {
    const char* Name;
    std::string PortWord;
    std::string Graphics;
    std::function<void(DoorHarness&)> Prepare;
    std::string Log;
    std::string Modem;
    bool FirstCall;  // no earlier list: the plain list is left as recreated
  };
  const std::string bad_port = "Error  5 at line # 600 \r\n";
  // A modem device that is not there is "Device unavailable".
  const std::string no_modem = "Error  68 at line # 700 \r\n(Could not open Modem)\r\n";
  const Case cases[] = {
      {"port word COM5:", "COM5:", "GR", nullptr, bad_port, "", true},
      {"port word in lower case", "com1:", "GR", nullptr, bad_port, "", true},
      {"port word without its colon", "COM1", "NG", nullptr, bad_port, "", true},
      {"empty port word", "", "GR", nullptr, bad_port, "", true},
      {"modem device missing", "COM1:", "GR",
       [](DoorHarness& h) { h.setEnv("MIRVANDO_COM1", h.path("no-such-tty")); },
       no_modem, "", true},
      {"modem descriptor not open", "COM1:", "GR",
       [](DoorHarness& h) { h.setEnv("MIRVANDO_COM1", "fd:200"); }, no_modem, "", true},
      {"speed too large for the port", "COM1:", "GR",
       [](DoorHarness& h) {
         // DOOR.SYS already stands from the setup, so the changed text replaces the whole file.
         DropFileText drop = remoteCaller("COM1:");
         drop.line(2) = "99999";
         h.writeFile("DOOR.SYS", drop.text());
       },
       "Error  64 at line # 700 \r\n(Could not open Modem)\r\n", "", false},
      {"stray character in the locked speed", "COM1:", "GR",
       [](DoorHarness& h) {
         ConfigFile config = defaultConfig();
         config.line(14) = "Y";
         h.writeFile("Mirvando.cfg", config.text());
         DropFileText drop = remoteCaller("COM1:");
         drop.line(5) = "2400x";
         h.writeFile("DOOR.SYS", drop.text());
       },
       "Error  64 at line # 700 \r\n(Could not open Modem)\r\n", "", true},
      {"plain list path is a folder", "COM1:", "NG",
       [](DoorHarness& h) {
         // The earlier history makes this no first call, so the recreated plain list is not looked
         // for. The modem gets a single carriage return, the carrier test of one pass; the test
         // for section 910, where both passes come about, expects two.
         h.writeFile("LASTCALL.ANS", historyFile(sampleRows(2)));
         h.makeDir("LASTCALL.TXT");
       },
       "Error  75 at line # 500 \r\n" + kInUseHint, "\r", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    setUpDoor(h, defaultConfig(), remoteCaller(c.PortWord, c.Graphics));
    h.attachModem(1);
    if (c.Prepare) {
      // Runs after the setup and the modem, so that what a case writes or sets is not overwritten
      // by them.
      c.Prepare(h);
    }
    RunResult result = h.run();
    EXPECT_FALSE(result.TimedOut) << describe(result);
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_TRUE(result.LocalCookedAfter);
    // A log that does not exist reads as "missing", which no case expects, so the mismatch shows
    // plainly in the test's output.
    std::string log = h.readFile("Mirvando.Err").value_or("missing");
    EXPECT_EQ(visible(log), visible(c.Log));
    EXPECT_EQ(visible(result.Modem), visible(c.Modem));
    if (c.FirstCall) {
      // The colour list is complete; the run ended before the plain pass, so
      // the plain list holds what the first call's recovery put there.
      expectColourFile(h, defaultScreen({Row{rowColour(1, 35), adaBody()}}));
      EXPECT_EQ(h.readFile("LASTCALL.TXT").value_or("missing"), "\r\n");
    }
  }
}

TEST(ErrorLog, EntriesAreAppendedToWhatIsThere) {
  DoorHarness h;
  setUpDoor(h, defaultConfig(), remoteCaller("COM5:"));
  // The note ends without a line break, and the door adds none: the first new entry follows it
  // directly, as in "a sysop's noteError  5 at line # 600". Two runs add one entry each.
  const std::string earlier = "Error  70 at line # 500 \r\n" + kInUseHint + "a sysop's note";
  h.writeFile("Mirvando.Err", earlier);
  for (int run = 0; run < 2; ++run) {
    RunResult result = h.run();
    EXPECT_EQ(result.ExitStatus, 0) << describe(result);
  }
  EXPECT_EQ(visible(h.readFile("Mirvando.Err").value_or("missing")),
            visible(earlier + "Error  5 at line # 600 \r\nError  5 at line # 600 \r\n"));
}

// The door's own logs are written where they stand: a symbolic link in the
// place of either, leading out of the door's folder, is never followed, and
// the file it names keeps what it had.
TEST(ErrorLog, LogsAreNotWrittenThroughASymbolicLink) {
  for (const char* name : {"Mirvando.Err", "Mirvando.log"}) {
    SCOPED_TRACE(name);
    DoorHarness h;
    // COM5: is a bad port word, so the run has an error to log.
    setUpDoor(h, defaultConfig(), remoteCaller("COM5:"));
    h.makeDir("elsewhere");
    h.writeFile("elsewhere/kept", "the board's own file\n");
    // The relative target is resolved from the folder that holds the link, so it leads to
    // elsewhere/kept inside the test's folder.
    ASSERT_EQ(0, symlink("elsewhere/kept", h.path(name).c_str()));
    RunResult result = h.run();
    EXPECT_FALSE(result.TimedOut) << describe(result);
    EXPECT_EQ("the board's own file\n", h.readFile("elsewhere/kept").value_or("missing"));
    struct stat link {};
    // lstat looks at the link itself, where stat would follow it. It shows that the door did not
    // replace the link with a file of its own either.
    ASSERT_EQ(0, lstat(h.path(name).c_str(), &link));
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    if (std::string_view(name) == "Mirvando.log") {
      // The error log beside it is a file, and gets the entry.
      EXPECT_EQ(0, result.ExitStatus) << describe(result);
      EXPECT_EQ("Error  5 at line # 600 \r\n", h.readFile("Mirvando.Err").value_or("missing"));
    } else if (!systemLogListens()) {
      // The error log refused: the run ends untrapped, and says why.
      EXPECT_EQ(255, result.ExitStatus) << describe(result);
      // The reason is looked for in Mirvando.log only when no system log listens; with one
      // listening, neither the status nor the reason is checked here.
      const std::string log = h.readFile("Mirvando.log").value_or("");
      EXPECT_NE(std::string::npos, log.find("Mirvando.Err: a symbolic link, which is not followed"))
          << log;
    }
  }
}

// In a mount namespace of its own, with /dev/log leading to `socket`: the
// rest of /dev stays reachable through links to it, bound beside the socket.
std::vector<std::string> withSystemLogAt(const std::string& socket, const std::string& folder,
                                         std::vector<std::string> words) {
  // The order matters: /dev is bound to host-dev before the tmpfs covers it, or its entries could
  // no longer be reached. The loop may link the host's own log, which ln -sf then replaces. With
  // set -e a failed step ends the script before the program starts, and shift 2 drops the folder
  // and the socket, leaving the program's words in "$@".
  const std::string script =
      "set -e\n"
      "mkdir -p \"$1/host-dev\"\n"
      "mount --rbind /dev \"$1/host-dev\"\n"
      "mount -t tmpfs -o mode=0755 tmpfs /dev\n"
      "for entry in \"$1\"/host-dev/*; do ln -s \"$entry\" \"/dev/${entry##*/}\"; done\n"
      "ln -sf \"$2\" /dev/log\n"
      "shift 2\n"
      "exec \"$@\"\n";
  // Private propagation keeps these mounts from reaching the host. The "sh" after the script
  // becomes $0, so that the folder is $1 and the socket $2.
  std::vector<std::string> wrapped = {"/usr/bin/unshare", "--mount", "--propagation", "private",
                                      "/bin/sh", "-c", script, "sh", folder, socket};
  wrapped.insert(wrapped.end(), words.begin(), words.end());
  return wrapped;
}

// A stream log daemon whose backlog is full (it accepts nothing) holds
// neither the check nor a run: each goes on after a moment, and the run's
// lines go to Mirvando.log.
TEST(SystemLog, DaemonThatAcceptsNothingHoldsNeitherARunNorTheCheck) {
  if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0) {
    GTEST_SKIP() << "a mount namespace of its own needs root and unshare";
  }
  DoorHarness h;
  setUpDoor(h, defaultConfig(), remoteCaller("COM5:"));
  h.makeDir("namespace");
  const std::string socket_path = h.path("log");
  const int daemon = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must be shorter than sun_path, which leaves room for the closing zero byte; strncpy
  // would otherwise cut it and the socket would get another name.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  const auto* to = reinterpret_cast<const sockaddr*>(&address);
  ASSERT_EQ(0, bind(daemon, to, sizeof address));
  ASSERT_EQ(0, listen(daemon, 0));
  std::vector<int> waiting;  // connections the daemon never accepts, its backlog full
  // Fills the queue until a connection is refused. The sockets are non-blocking, so a full queue
  // makes connect fail at once instead of holding the test here. Those that got in stay open until
  // both commands have run, which keeps the queue full.
  for (;;) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (connect(fd, to, sizeof address) != 0) {
      close(fd);
      break;
    }
    waiting.push_back(fd);
  }
  const std::vector<std::string> door = {MIRVANDO_BINARY};
  const CommandResult check = runCommand(
      h.dir(), withSystemLogAt(socket_path, h.path("namespace"), {MIRVANDO_BINARY, "--check"}));
  EXPECT_FALSE(check.TimedOut);
  // A daemon that does not take the connection counts as no system log for the check.
  EXPECT_NE(std::string::npos, check.Out.find("there is no system log")) << check.Out << check.Err;
  const CommandResult run =
      runCommand(h.dir(), withSystemLogAt(socket_path, h.path("namespace"), door),
                 {{"MIRVANDO_LOCAL", "none"}});
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(0, run.ExitStatus) << run.Out << run.Err;
  EXPECT_EQ("Error  5 at line # 600 \r\n", h.readFile("Mirvando.Err").value_or("missing"));
  const std::string log = h.readFile("Mirvando.log").value_or("");
  // The same error goes to two places: Mirvando.Err gets its fixed entry, Mirvando.log a line with
  // "error 5".
  EXPECT_NE(std::string::npos, log.find("error 5")) << log;
  for (int fd : waiting) {
    close(fd);
  }
  close(daemon);
}

TEST(ErrorLog, ColourListThatCannotBeWrittenIsLoggedInSection500) {
  DoorHarness h;
  setUpDoor(h, defaultConfig(), remoteCaller("COM1:"));
  h.attachModem(1);
  const std::string history = historyFile(sampleRows(3));
  h.writeFile("LASTCALL.ANS", history);
  // Declared after the harness, so it is destroyed first and the flag is gone before the harness
  // ends.
  ImmutableFile locked(h.path("LASTCALL.ANS"));
  if (!locked.set()) {
    GTEST_SKIP() << "chattr +i is not available here";
  }
  RunResult result = h.run();
  EXPECT_FALSE(result.TimedOut) << describe(result);
  EXPECT_EQ(result.ExitStatus, 0);
  std::string log = h.readFile("Mirvando.Err").value_or("missing");
  // An immutable file refuses the writer with EPERM: "Path/File access error".
  EXPECT_EQ(visible(log), visible("Error  75 at line # 500 \r\n" + kInUseHint));
  EXPECT_EQ(visible(result.Modem), "");
  EXPECT_EQ(h.readFile("LASTCALL.ANS").value_or("missing"), history);
  // The failure comes before the plain list is begun, so that file does not even exist, and
  // nothing has gone to the modem.
  EXPECT_FALSE(h.exists("LASTCALL.TXT"));
}

TEST(ErrorLog, FullDiskIsLoggedInSection500) {
  DoorHarness h;
  ConfigFile config = defaultConfig();
  // Only the plain list goes to the small file system. The colour list stays in the door's folder
  // and can still be written in full, which the end of the test checks.
  config.line(3) = "full/LASTCALL.TXT";
  config.line(13) = "N";
  setUpDoor(h, config, defaultDropFile());
  std::vector<Row> old = sampleRows(2);
  h.writeFile("LASTCALL.ANS", historyFile(old));
  // Mounted before the filler is written, since the mount would hide a file made in the folder
  // earlier.
  TmpfsMount full(h.path("full"), "8k");
  if (!full.mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  {
    int fd = open(h.path("full/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    std::string block(512, 'x');
    // Writes until not one more byte fits; a short write still counts as progress and the loop
    // goes on. At 512 bytes a block, 8k is used up after 16 blocks.
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
  }
  RunResult result = h.run();
  EXPECT_FALSE(result.TimedOut) << describe(result);
  EXPECT_EQ(result.ExitStatus, 0);
  EXPECT_EQ(visible(h.readFile("Mirvando.Err").value_or("missing")),
            visible("Error  61 at line # 500 \r\n" + kInUseHint));
  // The new caller stands on top and both old rows follow: the full disk cost the colour list
  // nothing.
  std::vector<Row> rows = {Row{rowColour(1, 34), adaBody()}, old[0], old[1]};
  expectColourFile(h, defaultScreen(rows));
}

TEST(ErrorLog, ListGoneBetweenWritingAndShowingIsLoggedInSection910) {
  DoorHarness h;
  ConfigFile config = defaultConfig();
  config.line(6) = "100";
  setUpDoor(h, config, remoteCaller("COM1:", "NG"));
  // The sixty rows are there for their length: a list that fitted into the FIFO's 4096 bytes could
  // be finished before the test took the name away.
  std::vector<Row> old = sampleRows(60);
  h.writeFile("LASTCALL.ANS", historyFile(old));
  // The plain list is a FIFO with a one-page buffer, so the door cannot finish
  // writing it before the test has read it; the test takes the name away as
  // soon as the first bytes arrive, and the door then shows a file that is gone.
  const std::string plain_path = h.path("LASTCALL.TXT");
  ASSERT_EQ(mkfifo(plain_path.c_str(), 0644), 0);
  // Without O_NONBLOCK this open would wait for a writer, and the door has not started yet. With
  // the reading end open beforehand, the door's own open for writing does not wait either.
  int fifo = open(plain_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  fcntl(fifo, F_SETPIPE_SZ, 4096);
  std::string written;
  bool removed = false;
  h.setPollHook([&] {
    pollfd p{fifo, POLLIN, 0};
    // A timeout of 0 only asks whether bytes are there, so the hook does not hold up the run it is
    // called from.
    if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) {
      return;
    }
    if (!removed) {
      // Removing the name does not disturb a FIFO that is already open: the door goes on writing
      // and the test goes on reading. Only a later open by name fails, which is the error 53
      // expected below.
      unlink(plain_path.c_str());
      removed = true;
    }
    char buffer[4096];
    ssize_t n;
    // Reads until the FIFO is empty, which makes room for the door's next bytes; the non-blocking
    // read then gives -1, or 0 once the writer has closed.
    while ((n = read(fifo, buffer, sizeof buffer)) > 0) {
      written.append(buffer, static_cast<std::size_t>(n));
    }
  });
  h.attachModem(1);
  h.answer(Stream::Modem, kEndPrompt, "x");  // should the door show a list after all
  RunResult result = h.run();
  close(fifo);
  // No bytes came through the FIFO, so the name was not removed and the situation under test did
  // not arise.
  if (!removed) {
    GTEST_SKIP() << "the door did not write the plain list through its name";
  }
  EXPECT_FALSE(result.TimedOut) << describe(result);
  EXPECT_EQ(result.ExitStatus, 0);
  EXPECT_EQ(visible(h.readFile("Mirvando.Err").value_or("missing")),
            visible("Error  53 at line # 910 \r\n"));
  // The carrier tests of both passes, and nothing of the list.
  EXPECT_EQ(visible(result.Modem), "\\x0D\\x0D");
  std::vector<Row> rows = {Row{rowColour(1, 34), adaBody()}};
  rows.insert(rows.end(), old.begin(), old.end());
  ListScreen screen = defaultScreen(rows);
  // The credit text is taken from the output itself, so the comparison below checks the rest of
  // the list but not that wording.
  screen.Credit = creditTextOfLine(creditLineOf(written));
  EXPECT_EQ(visible(written), visible(plainList(screen)));
}

TEST(PortDefinition, BadDefinitionFileShowsTheMessageAndEndsTheRun) {
  struct Case {
    const char* Name;
    const char* PortWord;
    int Port;
    const char* File;  // written when not empty
    const char* Content;
    const char* PortName;
  };
  // A definition with a single number is refused like an empty or absent one. COM4.DEF does hold
  // two numbers, but the door looks for Com4.Def, and file names here differ by case.
  const Case cases[] = {
      {"Com3.Def with one number", "COM3:", 3, "Com3.Def", "1004\r\n", "Com3"},
      {"empty Com3.Def", "COM3:", 3, "Com3.Def", "", "Com3"},
      {"no Com4.Def", "COM4:", 4, "", "", "Com4"},
      {"only COM4.DEF in capitals", "COM4:", 4, "COM4.DEF", "1004 1006\r\n", "Com4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    setUpDoor(h, defaultConfig(), remoteCaller(c.PortWord));
    // An empty name means that the case writes no file at all.
    if (*c.File != '\0') {
      h.writeFile(c.File, c.Content);
    }
    h.attachModem(c.Port);
    RunResult result = h.run();
    EXPECT_FALSE(result.TimedOut) << describe(result);
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_TRUE(result.LocalCookedAfter);
    EXPECT_EQ(visible(result.Modem), "");
    EXPECT_FALSE(h.exists("Mirvando.Err"));
    const std::string message =
        "ERROR!!_____ " + std::string(c.PortName) + ".DEF  not defined properly or missing..\r\n";
    std::size_t at = result.Local.find(message);
    ASSERT_NE(at, std::string::npos) << describe(result);
    // Searches backwards from the message, so a bell anywhere before it will do.
    EXPECT_NE(result.Local.rfind('\a', at), std::string::npos) << "no bell before the message";
    // The end of the run clears the screen right after the message.
    EXPECT_EQ(visible(result.Local.substr(at)), visible(message + kClearLocal));
    // The colour list was complete before the port was looked at; the plain list holds only the
    // line break from the first call's recovery.
    expectColourFile(h, defaultScreen({Row{rowColour(1, 35), adaBody()}}));
    EXPECT_EQ(h.readFile("LASTCALL.TXT").value_or("missing"), "\r\n");
  }
}

// These errors go to the sysop's screen and not to Mirvando.Err or the modem. The run waits for a
// key there and then ends with 255.
TEST(UntrappedError, ReportedOnTheSysopScreenWithExitStatus255) {
  struct Case {
    const char* Name;
    std::function<void(DoorHarness&, ConfigFile&)> Prepare;
    std::string Text;
    bool WithSection;
  };
  const Case cases[] = {
      {"history in a missing folder",
       [](DoorHarness&, ConfigFile& config) { config.line(4) = "missing/LASTCALL.ANS"; },
       "Path not found in line 300", true},
      {"history path is a folder",
       [](DoorHarness& h, ConfigFile&) { h.makeDir("LASTCALL.ANS"); },
       "Path/File access error in line 300", true},
      {"command interpreter missing",
       [](DoorHarness& h, ConfigFile&) { h.setEnv("COMSPEC", h.path("no-such-shell")); },
       "File not found", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorHarness h;
    ConfigFile config = defaultConfig();
    // Comes before the setup, unlike in the logged failures above, because a case may change the
    // settings that setUpDoor is about to write.
    c.Prepare(h, config);
    setUpDoor(h, config, remoteCaller("COM1:"));
    h.attachModem(1);
    const std::string hit_key = "Hit any key to return to system";
    // The run waits at this prompt, so the key must be arranged before it starts. The one step
    // counted as done below shows that the prompt appeared and was answered.
    h.answer(Stream::Local, hit_key, "k");
    RunResult result = h.run();
    EXPECT_FALSE(result.TimedOut) << describe(result);
    EXPECT_EQ(result.ExitStatus, 255) << describe(result);
    EXPECT_EQ(result.StepsDone, 1u);
    EXPECT_TRUE(result.LocalCookedAfter);
    std::size_t text_at = result.Local.find(c.Text);
    ASSERT_NE(text_at, std::string::npos) << describe(result);
    EXPECT_LT(text_at, result.Local.find(hit_key));
    // The missing command interpreter is reported without a section, so the screen must not name
    // one anywhere.
    if (!c.WithSection) {
      EXPECT_EQ(result.Local.find(" in line "), std::string::npos) << describe(result);
    }
    EXPECT_EQ(visible(result.Modem), "");
    EXPECT_FALSE(h.exists("Mirvando.Err"));
  }
}

}  // namespace
}  // namespace mirvando::e2e

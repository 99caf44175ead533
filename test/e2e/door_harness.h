#ifndef MIRVANDO_TEST_E2E_DOOR_HARNESS_H_
#define MIRVANDO_TEST_E2E_DOOR_HARNESS_H_

// Runs the real door binary once, the way a BBS node would, and records what
// it did.
//
// How this works: each DoorHarness owns a scratch folder (removed again by
// the destructor) and two pseudo-terminals. One plays the modem line: its
// slave's path is handed to the door in MIRVANDO_COMn and the test plays the
// caller on the master. The other plays the sysop's terminal: the child
// becomes a session leader, takes that slave as its controlling terminal and
// as standard input, output and error, and then runs the door under faketime,
// so the door's clock starts at a fixed moment. The parent keeps a descriptor
// of each slave open for the whole run, so that the terminal settings survive
// the door's last close (and can be checked afterwards) and no byte written
// just before the door exits is lost.
//
// While the door runs, the parent collects every byte from both masters and
// works through a script of steps in order: when a step's text has appeared
// on its stream (after the place where the previous step on that stream
// matched), it writes the step's keys to a stream, hangs up the modem line
// or sends the door a signal, and notes the time. Once the script is done
// and the door has gone quiet with the local keyboard in non-canonical mode,
// one blank is typed on the local keyboard to cut the door's closing pause
// short; tests that care about local keys can switch this off.
//
// The run ends when the door exits, or is killed after the timeout.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvando::e2e {

// The two lines the door talks on, as seen from the test.
enum class Stream { Modem, Local };

struct RunResult {
  int ExitStatus = -1;     // the door's exit status; -1 when killed or signalled
  bool TimedOut = false;   // the door did not end within the timeout and was killed
  std::string Modem;       // every byte the door sent on the modem line
  std::string Local;       // every byte the door wrote to the sysop's terminal
  bool LocalCookedAfter = false;  // ICANON and ECHO on the local terminal after the run
  std::size_t StepsDone = 0;      // how many script steps were carried out
  int EndSignal = 0;              // the signal that ended the door, if one did
  // When each step was carried out and when the door was seen to end
  // (about every 10 ms), counted from its start.
  std::vector<std::chrono::milliseconds> StepAt;
  std::chrono::milliseconds Elapsed{0};
  // From the last step carried out to the end of the door.
  std::chrono::milliseconds sinceLastStep() const {
    return StepAt.empty() ? Elapsed : Elapsed - StepAt.back();
  }
};

class DoorHarness {
 public:
  // The moment the door's clock starts at unless a test says otherwise.
  static constexpr const char* kDefaultClock = "2026-12-23 13:45:00";

  DoorHarness();
  ~DoorHarness();
  DoorHarness(const DoorHarness&) = delete;
  DoorHarness& operator=(const DoorHarness&) = delete;

  // The scratch folder, and a name inside it.
  const std::string& dir() const { return dir_; }
  std::string path(std::string_view name) const;

  // Files of the scratch folder, names relative to it.
  void writeFile(std::string_view name, std::string_view bytes) const;
  std::optional<std::string> readFile(std::string_view name) const;  // nullopt when missing
  bool exists(std::string_view name) const;
  void makeDir(std::string_view name) const;
  // The names in the scratch folder (not recursive), sorted.
  std::vector<std::string> listDir() const;

  // Makes the modem pseudo-terminal port 1 to 4 (MIRVANDO_COMn = its slave).
  void attachModem(int port);
  // Hands the modem pseudo-terminal's slave to the door as descriptor `fd`
  // and names it in MIRVANDO_COMn as "fd:N".
  void attachModemAsDescriptor(int port, int fd);
  // Makes the modem line a connected socket in place of the pseudo-terminal:
  // the test plays the caller on one end, and the door gets the other as
  // descriptor `fd`, named in no variable (the test or the drop file names
  // it). A socket pair, or a TCP connection over the loopback interface.
  enum class SocketKind { Pair, LoopbackTcp };
  void attachModemAsSocket(SocketKind kind, int fd);

  // What a board may hand the door as a descriptor that is no caller's line.
  enum class NoLine { Closed, RegularFile, ReadOnlyFile, Folder, PipeReadEnd, DevNull };
  // Gives the door `what` as descriptor `fd` (set up in the door's process
  // before it starts; Closed makes sure nothing is open there). A file is
  // `file` of the scratch folder, a folder the scratch folder itself.
  void handOver(int fd, NoLine what, std::string_view file = "board.log");

  // Suspends the output of the modem line (tcflow TCOOFF), as flow control
  // holding the door back does: the door's next write to the line blocks.
  void holdModemOutput() const;
  // Adds or replaces one variable of the door's environment (which otherwise
  // holds PATH, TZ=UTC, LANG=C, LC_ALL=C and the sanitizer options).
  void setEnv(std::string_view name, std::string_view value);
  // Where faketime starts the door's clock.
  void setClock(std::string_view timestamp) { clock_ = timestamp; }
  // Leaves the door's closing pause alone (no blank typed at the end).
  void keepPause() { break_pause_ = false; }
  // Runs the door (with faketime) under another program: `words` come first
  // (strace and its options, say).
  void runUnder(std::vector<std::string> words) { run_under_ = std::move(words); }
  // The words after the program name, as a BBS's door entry passes them.
  void setArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
  // The words that run the door (under faketime, but in bare runs), in place
  // of the door built with the tests: another build of it (a cross-built one
  // under qemu-user), a door entry's wrapper, which starts the door itself,
  // or a copy of the door that users who cannot reach the build folder run.
  void setDoorCommand(std::vector<std::string> words) { door_command_ = std::move(words); }

  // Script steps, carried out in the order given.
  void whenSeen(Stream seen, std::string text, Stream to, std::string keys);
  // Shorthand: the keys go to the stream on which the text was seen.
  void answer(Stream seen, std::string text, std::string keys) {
    whenSeen(seen, text, seen, std::move(keys));
  }
  // The same keys, sent only `delay` after the text was seen: a caller who
  // reads the page before answering.
  void answerAfter(Stream seen, std::string text, std::string keys,
                   std::chrono::milliseconds delay);
  // Hangs up `line` (the modem line, or the local terminal when that is the
  // caller's line, as with MIRVANDO_COMn=stdio): its master is closed.
  void hangUpWhenSeen(Stream seen, std::string text, Stream line = Stream::Modem);
  // Sends the door a signal, as a BBS ending an overstaying door does. It
  // goes to the door's own process, not to faketime, which runs the door as
  // its child and passes on its exit status.
  void signalWhenSeen(Stream seen, std::string text, int signal_number);
  // A step that only notes when the text was seen (in RunResult::StepAt).
  void markWhenSeen(Stream seen, std::string text) { whenSeen(seen, std::move(text), seen, ""); }

  // After a run: what the caller sent on `line` that the door did not take,
  // which the board would read next (a terminal is made raw to read it).
  std::string leftOnLine(Stream line) const;

  // Sends bytes on a modem socket (attachModemAsSocket) at once, outside the
  // script, as a client does on its own (a keepalive). Bytes the door's end
  // no longer takes are lost, as on a real line.
  void sendToModemSocket(std::string_view bytes) const;

  // Called on every turn of the collecting loop (about every 10 ms).
  void setPollHook(std::function<void()> hook) { poll_hook_ = std::move(hook); }

  // Starts the door in the scratch folder with no terminal, no script and no
  // faketime, and does not wait for it: for runs killed from outside. Its
  // standard streams are /dev/null (a modem descriptor attached is in place)
  // and there is no local screen. A limit above 0 caps the size of the files
  // it may write (RLIMIT_FSIZE).
  pid_t startBare(long file_size_limit = 0) const;
  // Bare runs as this user and group id, with this umask (the test must run
  // as root), as a BBS whose nodes run as users of their own starts them.
  void runBareAs(uid_t id, mode_t umask_bits) {
    bare_user_ = id;
    bare_umask_ = umask_bits;
  }
  // Runs, bare or not, with at most this much address space (RLIMIT_AS).
  void limitAddressSpace(long bytes) { address_space_ = bytes; }

  // Runs the door once in the scratch folder.
  RunResult run(std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  // In the door's child before exec: the limit of limitAddressSpace.
  void limitAddressSpaceHere() const;

  uid_t bare_user_ = static_cast<uid_t>(-1);
  mode_t bare_umask_ = 022;
  long address_space_ = 0;
  struct Step {
    Stream Seen;
    std::string Text;
    bool HangUp;
    Stream To;
    std::string Keys;
    int Signal = 0;
    std::chrono::milliseconds Delay{0};
  };
  struct Pty {
    int Master = -1;
    int Slave = -1;
    std::string SlavePath;
  };

  // What one run collects besides its result.
  struct Collecting {
    std::size_t SearchFrom[2] = {0, 0};  // per stream: where the next step's text is looked for
    std::chrono::steady_clock::time_point LastOutput;
    std::chrono::steady_clock::time_point Started;
    std::optional<std::chrono::steady_clock::time_point> DueAt;  // of a delayed step seen
  };

  // Forks the door under faketime, with the local pty as its controlling
  // terminal and the modem descriptor in place; gives its process id.
  pid_t startDoor() const;
  // In the child: the modem slave as the descriptor attachModemAsDescriptor
  // named, kept across exec, and whatever handOver asked for.
  void placeModemDescriptor() const;
  struct HandedOver {
    int Fd;
    NoLine What;
    std::string Path;
  };
  // Takes every step whose text has been seen, in order.
  void takeDueSteps(pid_t pid, RunResult& result, Collecting& collecting);
  // Reads what both masters hold; true when anything came.
  bool drainBoth(RunResult& result);
  // One turn of the collecting loop: waits up to 10 ms for output, takes it,
  // carries out the steps due and calls the poll hook. Gives the turn's time.
  std::chrono::steady_clock::time_point collectOneTurn(pid_t pid, RunResult& result,
                                                       Collecting& collecting);
  // The end-of-run pause waits for a key; once the door has done all it was
  // asked to and has gone quiet in keyboard mode, a blank typed on the local
  // keyboard ends it. True once it is typed.
  bool breakPauseWhenDue(const RunResult& result, const Collecting& collecting,
                         std::chrono::steady_clock::time_point now);
  // The exit status or signal, and the local terminal's mode after the run.
  void noteEnd(int status, RunResult& result) const;

  std::string dir_;
  Pty modem_;
  Pty local_;
  int modem_descriptor_ = -1;  // the slave's number in the child, or -1
  std::vector<HandedOver> handed_over_;
  std::vector<std::pair<std::string, std::string>> env_;
  std::string clock_ = kDefaultClock;
  bool break_pause_ = true;
  std::vector<std::string> arguments_;
  std::vector<std::string> run_under_;
  std::vector<std::string> door_command_ = {MIRVANDO_BINARY};
  std::vector<Step> steps_;
  std::function<void()> poll_hook_;
};

// The bytes made readable in a failure message: printable ASCII as it is,
// everything else as \xNN, with a line break after each LF so that a failed
// comparison shows its difference line by line.
std::string visible(std::string_view bytes);

}  // namespace mirvando::e2e

#endif  // MIRVANDO_TEST_E2E_DOOR_HARNESS_H_

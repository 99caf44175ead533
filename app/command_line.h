#ifndef MIRVANDO_APP_COMMAND_LINE_H_
#define MIRVANDO_APP_COMMAND_LINE_H_

// The door's command line. A BBS starts the door with no options (a normal
// run), or with --dropfile naming this call's drop file; some BBS packages
// pass words of their own, a node number or the drop file's name, which the
// door ignores, so a door entry copied from another door still works. Any
// other argument that starts with "-" is refused. The sysop may ask for a
// command instead: --help, --version, --check, --show, --export.
//
// How this works: the options are a table, from which the usage text and
// getopt_long's list of long options are both made. Each row names the
// command it asks for (or none, for an option that only adds to a command)
// and how it takes a value: none, an optional word from a fixed set
// ("--show" or "--show plain"), or a required value ("--output FILE", also
// written "--output=FILE"). getopt_long reads the arguments in order;
// --help and --version end the reading at once (AfterOption::StopHere);
// after "--" every argument is a word. A new command is one more row of the
// table and one more `Command`.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mirvando {

enum class Command {
  Run,         // no command: one call, as the BBS starts it
  Help,        // the usage on standard output
  Version,     // the version on standard output
  Check,       // explain Mirvando.cfg and what a run would do with it
  Show,        // print a list file for the sysop's terminal
  Export,      // the list as JSON or as a web page
  UsageError,  // a wrong command line: the usage where the sysop reads it, exit 2
};

/// How an option takes a value.
enum class OptionValue {
  None,          // "--check"
  OptionalWord,  // "--show" or "--show plain": the next argument unless it is an option
  Required,      // "--output FILE" or "--output=FILE"
};

/// Whether the reading of the command line goes on after an option.
enum class AfterOption {
  ReadOn,    // the rest of the arguments is read as well
  StopHere,  // the command is known: --help and --version answer whatever follows
};

struct OptionEntry {
  std::string_view Long;                        // "--check"
  char Short = 0;                               // 'h', or 0 for none
  Command Asks = Command::Run;                  // Run: the option only adds to a command
  std::vector<Command> GoesWith;                // for an option that adds: the commands it
                                                // goes with (Run: the call itself); empty for any
  OptionValue Value = OptionValue::None;
  std::vector<std::string_view> AllowedValues;  // empty for any
  std::string_view ValueName;                   // in the usage: "[colour|plain]", "FILE"
  std::string_view Help;                        // one line of the usage ("\n" goes on in the next)
  AfterOption After = AfterOption::ReadOn;
};

/// What the command line asks for.
struct CommandLine {
  Command Action = Command::Run;
  /// The values given, by the option's long name ("--output" -> "list.json");
  /// an optional word left out is not in the map.
  std::map<std::string, std::string, std::less<>> Values;
  /// The words that are not options (a board's node number, a file name),
  /// in order; the door ignores them.
  std::vector<std::string> IgnoredWords;
  /// For a usage error: what was wrong ("unknown option '-x'").
  std::string Problem;
};

/// The door's options.
const std::vector<OptionEntry>& doorOptions();

/// Reads the arguments after the program name. Reentrant: each call starts
/// getopt_long afresh.
CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::vector<OptionEntry>& options = doorOptions());

/// The usage text, ending in a line end.
std::string usageText(const std::vector<OptionEntry>& options = doorOptions());

/// The exit status of a wrong command line.
inline constexpr int kUsageExitStatus = 2;

}  // namespace mirvando

#endif  // MIRVANDO_APP_COMMAND_LINE_H_

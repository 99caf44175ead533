#include "app/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <optional>

#include "text/visible_text.h"

namespace mirvando {
namespace {

// Where the help texts of the usage start.
constexpr std::size_t kHelpColumn = 24;

// getopt_long's value for the long option at table row `i`: above every
// character, so that it never reads as a short option.
constexpr int kLongOptionBase = 256;

bool allowed(const OptionEntry& option, std::string_view value) {
  return option.AllowedValues.empty() ||
         std::find(option.AllowedValues.begin(), option.AllowedValues.end(), value) !=
             option.AllowedValues.end();
}

// Joins the allowed values for a message: two give "json or html", three would give "a, b or c".
std::string valueList(const OptionEntry& option) {
  std::string list;
  const std::size_t count = option.AllowedValues.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) {
      list += i + 1 == count ? " or " : ", ";
    }
    list += option.AllowedValues[i];
  }
  return list;
}

// Starts from an empty CommandLine, so values and words gathered before the problem are not passed
// on.
CommandLine usageError(std::string problem) {
  CommandLine line;
  line.Action = Command::UsageError;
  line.Problem = std::move(problem);
  return line;
}

// What getopt_long needs, made from the table: the long options (names
// without their "--"), the short ones, and an argv of its own that lives as
// long as the reading (getopt_long hands out pointers into it).
class GetoptInput {
 public:
  GetoptInput(const std::vector<std::string>& arguments, const std::vector<OptionEntry>& options)
      : arguments_(arguments) {
    // "-": every word comes back in order (as value 1); ":": a missing
    // value is told apart from an unknown option.
    short_options_ = "-:";
    for (std::size_t i = 0; i < options.size(); ++i) {
      const OptionEntry& option = options[i];
      // Every long name in the table must begin with its two dashes, as they are cut off unseen.
      // The copy also supplies the ending zero that a string_view does not promise.
      names_.emplace_back(option.Long.substr(2));
      const int has_arg = option.Value == OptionValue::Required ? required_argument
                          : option.Value == OptionValue::OptionalWord ? optional_argument
                                                                      : no_argument;
      // The name stays null for now: names_ may still grow and move its strings, which would leave
      // earlier pointers dangling. The value is the row number plus 256, so row 2 becomes 258.
      long_options_.push_back({nullptr, has_arg, nullptr, kLongOptionBase + static_cast<int>(i)});
      if (option.Short != 0) {
        short_options_ += option.Short;
        // Only a required value is announced to getopt_long for a short name; an optional word is
        // picked up by parseCommandLine itself.
        if (option.Value == OptionValue::Required) {
          short_options_ += ':';
        }
      }
    }
    // names_ has its final size here, so the pointers stay good for the life of the object.
    for (std::size_t i = 0; i < names_.size(); ++i) {
      long_options_[i].name = names_[i].c_str();
    }
    // getopt_long finds the end of the long options by this all-zero row.
    long_options_.push_back({nullptr, 0, nullptr, 0});
    // getopt_long starts at index 1, so the first place has to be filled by a program name.
    argv_.push_back(const_cast<char*>("mirvando"));
    // The pointers go into the object's own copy of the arguments, not into the caller's vector.
    for (std::string& argument : arguments_) {
      argv_.push_back(argument.data());
    }
    argv_.push_back(nullptr);
  }

  // The closing null pointer is not counted.
  int argc() const { return static_cast<int>(argv_.size()) - 1; }
  char* const* argv() { return argv_.data(); }
  const char* shortOptions() const { return short_options_.c_str(); }
  const option* longOptions() const { return long_options_.data(); }

 private:
  std::vector<std::string> arguments_;
  std::vector<std::string> names_;
  std::vector<option> long_options_;
  std::string short_options_;
  std::vector<char*> argv_;
};

const OptionEntry* optionWithShortName(const std::vector<OptionEntry>& options, int name) {
  for (const OptionEntry& option : options) {
    // The test for 0 keeps rows without a short name from matching a code of 0, which glibc leaves
    // in optopt for an unknown long option.
    if (option.Short != 0 && option.Short == name) {
      return &option;
    }
  }
  return nullptr;
}

// The table row getopt_long's answer `code` names, or nullptr.
const OptionEntry* optionFor(const std::vector<OptionEntry>& options, int code) {
  // With the seven rows of doorOptions the long codes run from 256 to 262. Anything else is tried
  // as a short name.
  if (code >= kLongOptionBase && code - kLongOptionBase < static_cast<int>(options.size())) {
    return &options[static_cast<std::size_t>(code - kLongOptionBase)];
  }
  return optionWithShortName(options, code);
}

// An option not in the table: named as written, up to a value after "=".
std::string unknownOption(const std::string& word) {
  const bool long_name = word.rfind("--", 0) == 0;
  // "--colour=red" is reported as "--colour", while a short form such as "-N1" is shown whole.
  return "unknown option " + quoted(long_name ? word.substr(0, word.find('=')) : word);
}

// The message for getopt_long's '?' or ':' on the argument `word`.
std::string refusal(const std::vector<OptionEntry>& options, int code, const std::string& word) {
  // For a refused option, optopt holds the code of the option concerned, so a known row can still
  // be named in the message.
  const OptionEntry* option = optionFor(options, optopt);
  if (code == ':' && option != nullptr) {
    // Gives "--export needs json or html" where the values are fixed, and "--output needs FILE"
    // where they are free.
    return std::string(option->Long) + " needs " +
           (option->AllowedValues.empty() ? std::string(option->ValueName) : valueList(*option));
  }
  // A '?' for a long option that is in the table means a value was attached where none is taken,
  // as in "--check=yes".
  if (option != nullptr && optopt >= kLongOptionBase) {
    return std::string(option->Long) + " takes no value";
  }
  return unknownOption(word);
}

// The table row of getopt_long's answer `code` for the argument `word`;
// nullptr, with `problem` set, for one the door refuses.
const OptionEntry* acceptedOption(const std::vector<OptionEntry>& options, int code,
                                  const std::string& word, std::string& problem) {
  const OptionEntry* option = code == '?' || code == ':' ? nullptr : optionFor(options, code);
  if (option == nullptr) {
    problem = refusal(options, code, word);
    return nullptr;
  }
  // getopt_long also takes an abbreviation ("--ch" for "--check"); the door
  // takes only whole names, so that a board's word never turns into a
  // command by chance.
  if (code >= kLongOptionBase && word.substr(0, word.find('=')) != option->Long) {
    problem = unknownOption(word);
    return nullptr;
  }
  return option;
}

// The value getopt_long found for `option`, or for an optional word the word
// after it when that is no option (which is then read past).
std::optional<std::string> valueOf(const OptionEntry& option, GetoptInput& input) {
  if (optarg != nullptr) {
    return std::string(optarg);
  }
  if (option.Value == OptionValue::OptionalWord && optind < input.argc() &&
      input.argv()[optind][0] != '-') {
    // The word after "--show", when it is no option, is its word.
    return std::string(input.argv()[optind++]);
  }
  return std::nullopt;
}

// Why `option` cannot take `value`; empty when it can.
std::string valueProblem(const OptionEntry& option, const std::optional<std::string>& value) {
  if (!value) {
    return "";
  }
  if (value->empty() && option.Value == OptionValue::Required && option.AllowedValues.empty()) {
    return std::string(option.Long) + " needs " + std::string(option.ValueName);
  }
  if (!allowed(option, *value)) {
    return std::string(option.Long) + " takes " + valueList(option) + ", not " + quoted(*value);
  }
  return "";
}

// Keeps the value an option was given; an option that only adds to a
// command is there or not.
void keepValue(const OptionEntry& option, const std::optional<std::string>& value,
               CommandLine& line) {
  if (value) {
    line.Values[std::string(option.Long)] = *value;
  } else if (option.Value == OptionValue::None && option.Asks == Command::Run) {
    line.Values[std::string(option.Long)] = "";
  }
}

// The command an option asks for, once: two different ones are refused.
std::string takeCommand(const OptionEntry& option, const OptionEntry*& command_option,
                        CommandLine& line) {
  if (command_option != nullptr && command_option->Asks != option.Asks) {
    return std::string(command_option->Long) + " and " + std::string(option.Long) +
           " cannot be given together";
  }
  command_option = &option;
  line.Action = option.Asks;
  return "";
}

// An option that adds to a command needs one of the commands it goes with.
std::string commandMismatch(const std::vector<OptionEntry>& options, const CommandLine& line) {
  // Looks at line.Values to see which options were given, so it notices only options that left a
  // value there. The first mismatch in table order is reported, and an empty string means that
  // everything fits. For "--show --dropfile x" the action is Show, which is not among Run and
  // Check, so the answer is "--dropfile goes with a run or --check".
  for (const OptionEntry& option : options) {
    if (option.Asks != Command::Run || option.GoesWith.empty() ||
        !line.Values.contains(option.Long) ||
        std::find(option.GoesWith.begin(), option.GoesWith.end(), line.Action) !=
            option.GoesWith.end()) {
      continue;
    }
    std::string wanted;
    for (const Command command : option.GoesWith) {
      const auto asking = std::find_if(
          options.begin(), options.end(), [command](const OptionEntry& o) { return o.Asks == command; });
      // Run has to be tested first: rows that only add to a command also have Run in Asks, so the
      // search would come up with "--dropfile" as the name of a plain run.
      const std::string name = command == Command::Run ? std::string("a run")
                               : asking != options.end() ? std::string(asking->Long)
                                                         : std::string("a command");
      wanted += (wanted.empty() ? "" : " or ") + name;
    }
    return std::string(option.Long) + " goes with " + wanted;
  }
  return "";
}

}  // namespace

const std::vector<OptionEntry>& doorOptions() {
  static const std::vector<OptionEntry> options = {
      {"--check", 0, Command::Check, {}, OptionValue::None, {}, "",
       "explain Mirvando.cfg line by line and what a run\n"
       "would do with it (exit status 1 when a run would fail)",
       AfterOption::ReadOn},
      {"--dropfile", 0, Command::Run, {Command::Run, Command::Check}, OptionValue::Required, {},
       "PATH",
       "the drop file of this call, in place of settings\n"
       "line 2 (with --check: the drop file to look at)",
       AfterOption::ReadOn},
      {"--show", 0, Command::Show, {}, OptionValue::OptionalWord, {"colour", "plain"},
       "[colour|plain]", "print the list as a caller sees it (default colour)",
       AfterOption::ReadOn},
      {"--export", 0, Command::Export, {}, OptionValue::Required, {"json", "html"}, "json|html",
       "print the list as a JSON document or a web page", AfterOption::ReadOn},
      {"--output", 0, Command::Run, {Command::Export}, OptionValue::Required, {}, "FILE",
       "with --export: write FILE whole (temporary, then rename)", AfterOption::ReadOn},
      {"--network", 0, Command::Run, {Command::Show, Command::Export}, OptionValue::None, {}, "",
       "with --show or --export: the network's list\n"
       "(MIRVANDO_NETWORK_*) in place of the board's own",
       AfterOption::ReadOn},
      {"--help", 'h', Command::Help, {}, OptionValue::None, {}, "", "show this text",
       AfterOption::StopHere},
      {"--version", 0, Command::Version, {}, OptionValue::None, {}, "", "show the version",
       AfterOption::StopHere},
  };
  return options;
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::vector<OptionEntry>& options) {
  GetoptInput input(arguments, options);
  CommandLine line;
  const OptionEntry* command_option = nullptr;
  // 0 makes glibc's getopt_long start afresh, whatever an earlier reading left.
  optind = 0;
  opterr = 0;
  while (true) {
    // The argument getopt_long reads next (a refused one is named as written).
    const int at = std::max(optind, 1);
    const int code =
        getopt_long(input.argc(), input.argv(), input.shortOptions(), input.longOptions(), nullptr);
    if (code == -1) {
      break;
    }
    if (code == 1) {
      // A lone "-" (standard input, to most programs) means nothing here.
      if (std::string_view(optarg) == "-") {
        return usageError(unknownOption("-"));
      }
      line.IgnoredWords.emplace_back(optarg);
      continue;
    }
    const std::string word = at < input.argc() ? input.argv()[at] : "";
    std::string problem;
    const OptionEntry* option = acceptedOption(options, code, word, problem);
    if (option == nullptr) {
      return usageError(problem);
    }
    const std::optional<std::string> value = valueOf(*option, input);
    if (problem = valueProblem(*option, value); !problem.empty()) {
      return usageError(problem);
    }
    keepValue(*option, value, line);
    if (option->After == AfterOption::StopHere) {
      line.Action = option->Asks;
      return line;
    }
    if (option->Asks == Command::Run) {
      continue;
    }
    if (problem = takeCommand(*option, command_option, line); !problem.empty()) {
      return usageError(problem);
    }
  }
  for (int i = optind; i < input.argc(); ++i) {
    line.IgnoredWords.emplace_back(input.argv()[i]);
  }
  if (std::string problem = commandMismatch(options, line); !problem.empty()) {
    return usageError(problem);
  }
  return line;
}

namespace {

// "Usage: mirvando [--check | ...]", broken before a " | " where a line
// would run past 80 columns, the next line lined up under the first option.
std::string wrappedSynopsis(const std::string& synopsis) {
  constexpr std::size_t kWidth = 80;
  const std::string start = "Usage: mirvando [";
  const std::string text = synopsis + "]";
  std::string out = start;
  std::size_t column = start.size();
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = text.find(" | ", at + 1);
    next = next == std::string::npos ? text.size() : next;
    const std::string part = text.substr(at, next - at);
    if (at > 0 && column + part.size() > kWidth) {
      out += "\n" + std::string(start.size() - 2, ' ');
      column = start.size() - 2;
    }
    out += part;
    column += part.size();
    at = next;
  }
  return out;
}

}  // namespace

std::string usageText(const std::vector<OptionEntry>& options) {
  std::string synopsis;
  std::string list;
  for (const OptionEntry& option : options) {
    std::string names = option.Short == 0 ? "    " : std::string{'-', option.Short, ',', ' '};
    names += option.Long;
    if (!option.ValueName.empty()) {
      names += " " + std::string(option.ValueName);
    }
    if (option.Asks != Command::Run) {
      synopsis += (synopsis.empty() ? "" : " | ") + std::string(option.Long);
      if (!option.ValueName.empty()) {
        synopsis += " " + std::string(option.ValueName);
      }
    }
    std::string entry = "  " + names;
    entry.resize(std::max(entry.size() + 2, kHelpColumn), ' ');
    for (char c : option.Help) {
      entry += c;
      if (c == '\n') {
        entry += std::string(kHelpColumn, ' ');
      }
    }
    list += entry + "\n";
  }
  return wrappedSynopsis(synopsis) +
         "\n"
         "A last-callers door for BBSes. The BBS starts it once per call, with no\n"
         "options, in the door's folder, which holds Mirvando.cfg; it reads the drop\n"
         "file (DOOR.SYS, or DOOR32.SYS by that name) named there, or the one\n"
         "--dropfile names. Words that are not options (a node number, a drop file's\n"
         "name) are ignored.\n"
         "\n"
         "Options:\n" +
         list +
         "\n"
         "The modem line of COM1..COM4 is set with MIRVANDO_COM1..MIRVANDO_COM4 (a device\n"
         "path, \"stdio\", \"fd:N\" or \"telnet:N\"), the sysop's screen with\n"
         "MIRVANDO_LOCAL (a device or \"none\"), the caller's charset with\n"
         "MIRVANDO_CALLER_CHARSET (cp437, utf-8 or us-ascii). An InterBBS last-callers\n"
         "echo is joined with MIRVANDO_NETWORK_AREA (its JAM area, path without the\n"
         "extension), MIRVANDO_NETWORK_ADDRESS (zone:net/node[.point]),\n"
         "MIRVANDO_NETWORK_TELNET and MIRVANDO_NETWORK_SHOW (Y: callers see the\n"
         "network's list, NETCALL.ANS and NETCALL.TXT unless MIRVANDO_NETWORK_LIST and\n"
         "MIRVANDO_NETWORK_PLAIN_LIST name others). Exit status: 0; 1 when\n"
         "--check finds that a run would fail, or when --show or --export cannot read\n"
         "or write what it needs; 2 for a wrong command line; 255 after an error no\n"
         "handler took.\n"
         "See mirvando(1).\n";
}

}  // namespace mirvando

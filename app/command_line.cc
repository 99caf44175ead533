#include "app/command_line.h"

#include <algorithm>
#include <optional>

namespace mirvando {
namespace {

// Where the help texts of the usage start.
constexpr std::size_t kHelpColumn = 24;

const OptionEntry* findOption(const std::vector<OptionEntry>& options, std::string_view name) {
  for (const OptionEntry& option : options) {
    if (option.Long == name || (!option.Short.empty() && option.Short == name)) {
      return &option;
    }
  }
  return nullptr;
}

const OptionEntry* optionAsking(const std::vector<OptionEntry>& options, Command command) {
  for (const OptionEntry& option : options) {
    if (option.Asks == command) {
      return &option;
    }
  }
  return nullptr;
}

bool allowed(const OptionEntry& option, std::string_view value) {
  return option.Words.empty() ||
         std::find(option.Words.begin(), option.Words.end(), value) != option.Words.end();
}

std::string wordList(const OptionEntry& option) {
  std::string list;
  for (std::size_t i = 0; i < option.Words.size(); ++i) {
    if (i > 0) {
      list += i + 1 == option.Words.size() ? " or " : ", ";
    }
    list += option.Words[i];
  }
  return list;
}

CommandLine usageError(std::string problem) {
  CommandLine line;
  line.Action = Command::UsageError;
  line.Problem = std::move(problem);
  return line;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The value an option takes, from "--name=value" or the arguments after it;
// moves `next` past an argument it takes. nullopt with `problem` set when the
// value is wrong or missing.
std::optional<std::string> optionValue(const OptionEntry& option,
                                       const std::optional<std::string>& attached,
                                       const std::vector<std::string>& arguments, std::size_t& next,
                                       std::string& problem) {
  std::optional<std::string> value;
  switch (option.Value) {
    case OptionValue::None:
      if (attached) {
        problem = std::string(option.Long) + " takes no value";
      }
      return std::nullopt;
    case OptionValue::OptionalWord:
      if (attached) {
        value = attached;
      } else if (next < arguments.size() && allowed(option, arguments[next])) {
        value = arguments[next++];
      }
      break;
    case OptionValue::Required:
      if (attached) {
        value = attached;
      } else if (next < arguments.size()) {
        value = arguments[next++];
      } else {
        problem = std::string(option.Long) + " needs " +
                  (option.Words.empty() ? std::string(option.ValueName) : wordList(option));
        return std::nullopt;
      }
      break;
  }
  if (value && !allowed(option, *value)) {
    problem = std::string(option.Long) + " takes " + wordList(option) + ", not " + quoted(*value);
    return std::nullopt;
  }
  return value;
}

}  // namespace

const std::vector<OptionEntry>& doorOptions() {
  static const std::vector<OptionEntry> options = {
      {"--check", "", Command::Check, Command::Run, OptionValue::None, {}, "",
       "explain Mirvando.cfg line by line and what a run\n"
       "would do with it (exit status 1 when a run would fail)",
       AfterOption::ReadOn},
      {"--show", "", Command::Show, Command::Run, OptionValue::OptionalWord, {"colour", "plain"},
       "[colour|plain]", "print the list as a caller sees it (colour unless told)",
       AfterOption::ReadOn},
      {"--export", "", Command::Export, Command::Run, OptionValue::Required, {"json", "html"},
       "json|html", "print the list as a JSON document or a web page", AfterOption::ReadOn},
      {"--output", "", Command::Run, Command::Export, OptionValue::Required, {}, "FILE",
       "with --export: write FILE whole (temporary file and rename)", AfterOption::ReadOn},
      {"--help", "-h", Command::Help, Command::Run, OptionValue::None, {}, "", "show this text",
       AfterOption::StopHere},
      {"--version", "", Command::Version, Command::Run, OptionValue::None, {}, "",
       "show the version", AfterOption::StopHere},
  };
  return options;
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::vector<OptionEntry>& options) {
  CommandLine line;
  const OptionEntry* command_option = nullptr;
  bool words_only = false;
  std::size_t next = 0;
  while (next < arguments.size()) {
    const std::string& argument = arguments[next++];
    if (words_only || argument.empty() || argument[0] != '-') {
      line.Words.push_back(argument);
      continue;
    }
    if (argument == "--") {
      words_only = true;
      continue;
    }
    std::string name = argument;
    std::optional<std::string> attached;
    if (const std::size_t equals = argument.find('=');
        argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      attached = argument.substr(equals + 1);
    }
    const OptionEntry* option = findOption(options, name);
    if (option == nullptr) {
      return usageError("unknown option " + quoted(name));
    }
    std::string problem;
    std::optional<std::string> value = optionValue(*option, attached, arguments, next, problem);
    if (!problem.empty()) {
      return usageError(problem);
    }
    if (value) {
      line.Values[std::string(option->Long)] = *value;
    }
    if (option->After == AfterOption::StopHere) {
      line.Action = option->Asks;
      return line;
    }
    if (option->Asks == Command::Run) {
      continue;
    }
    if (command_option != nullptr && command_option->Asks != option->Asks) {
      return usageError(std::string(command_option->Long) + " and " + std::string(option->Long) +
                        " cannot be given together");
    }
    command_option = option;
    line.Action = option->Asks;
  }
  // An option that adds to a command needs that command.
  for (const auto& [name, value] : line.Values) {
    const OptionEntry* option = findOption(options, name);
    if (option->Asks == Command::Run && option->GoesWith != Command::Run &&
        option->GoesWith != line.Action) {
      const OptionEntry* wanted = optionAsking(options, option->GoesWith);
      return usageError(name + " goes with " +
                        (wanted != nullptr ? std::string(wanted->Long) : std::string("a command")));
    }
  }
  return line;
}

std::string usageText(const std::vector<OptionEntry>& options) {
  std::string synopsis;
  std::string list;
  for (const OptionEntry& option : options) {
    std::string names = option.Short.empty() ? "    " : std::string(option.Short) + ", ";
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
  return "Usage: mirvando [" + synopsis +
         "]\n"
         "A last-callers door for BBSes. The BBS starts it once per call, with no\n"
         "options, in the door's folder, which holds Mirvando.cfg; it reads the drop\n"
         "file (DOOR.SYS) named there. Words that are not options (a node number, a\n"
         "drop file's name) are ignored.\n"
         "\n"
         "Options:\n" +
         list +
         "\n"
         "The modem line of COM1..COM4 is set with MIRVANDO_COM1..MIRVANDO_COM4 (a device\n"
         "path, \"stdio\" or \"fd:N\"), the sysop's screen with MIRVANDO_LOCAL (a device\n"
         "or \"none\"). Exit status: 0; 1 when --check finds that a run would fail;\n"
         "2 for a wrong command line; 255 after an error no handler took.\n"
         "See mirvando(1).\n";
}

}  // namespace mirvando

// The door's command line, as a BBS or a sysop types it: the input is the
// arguments after the program name, each ended by a NUL byte (a last one
// without it counts too).
//
// Reading never fails and never crashes; reading the same words twice gives
// the same answer; a usage error always says what was wrong, and nothing
// else does; the ignored words keep the order they came in; a value is
// given only for an option of the door's table that takes one (a flag that
// adds to a command is kept with an empty one), and a value from a fixed set
// is one of that set; words alone (none starting with "-" before a "--")
// are a plain run that keeps them all.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "fuzz/fuzz_check.h"

namespace mirvando::fuzz {
namespace {

std::vector<std::string> argumentsOf(std::string_view input) {
  std::vector<std::string> arguments;
  while (!input.empty()) {
    const std::size_t end = input.find('\0');
    arguments.emplace_back(input.substr(0, end));
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  return arguments;
}

bool sameLine(const CommandLine& a, const CommandLine& b) {
  return a.Action == b.Action && a.Values == b.Values && a.IgnoredWords == b.IgnoredWords &&
         a.Problem == b.Problem;
}

// `part` in `whole`, each element in order (not necessarily side by side).
bool inOrderWithin(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  auto at = whole.begin();
  for (const std::string& word : part) {
    at = std::find(at, whole.end(), word);
    if (at == whole.end()) {
      return false;
    }
    ++at;
  }
  return true;
}

void checkValues(const CommandLine& line) {
  for (const auto& [name, value] : line.Values) {
    const auto& options = doorOptions();
    const auto option = std::find_if(options.begin(), options.end(),
                                     [&name = name](const OptionEntry& entry) {
                                       return entry.Long == name;
                                     });
    FUZZ_CHECK(option != options.end());
    // A flag that adds to a command (--network) is kept, with no value.
    FUZZ_CHECK(option->Value != OptionValue::None || (option->Asks == Command::Run && value.empty()));
    FUZZ_CHECK(option->AllowedValues.empty() || std::find(option->AllowedValues.begin(), option->AllowedValues.end(),
                                                  value) != option->AllowedValues.end());
  }
}

// Before the first "--", no argument that could be an option.
bool onlyWords(const std::vector<std::string>& arguments, std::vector<std::string>& words) {
  bool options_end = false;
  for (const std::string& argument : arguments) {
    if (!options_end && argument == "--") {
      options_end = true;
      continue;
    }
    if (!options_end && !argument.empty() && argument[0] == '-') {
      return false;
    }
    words.push_back(argument);
  }
  return true;
}

}  // namespace
}  // namespace mirvando::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirvando;
  using namespace mirvando::fuzz;
  const std::vector<std::string> arguments = argumentsOf(asText(data, size));
  const CommandLine line = parseCommandLine(arguments);
  FUZZ_CHECK(sameLine(line, parseCommandLine(arguments)));
  FUZZ_CHECK((line.Action == Command::UsageError) == !line.Problem.empty());
  FUZZ_CHECK(inOrderWithin(line.IgnoredWords, arguments));
  if (line.Action != Command::UsageError) {
    checkValues(line);
  }
  std::vector<std::string> words;
  if (onlyWords(arguments, words)) {
    FUZZ_CHECK(line.Action == Command::Run);
    FUZZ_CHECK(line.IgnoredWords == words);
    FUZZ_CHECK(line.Values.empty());
  }
  return 0;
}

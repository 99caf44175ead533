/*
 * Finds the first environment string whose name begins with COMSPEC and runs the interpreter for
 * it. The program comes from a lookup of the variable, but the arguments come from the matched
 * string itself, so the two can differ. Without a match nothing is started.
 */
#include "app/command_interpreter.h"

#include <string>
#include <vector>

#include "errors/door_error.h"
#include "platform/process_environment.h"

namespace mirvando {
namespace {

constexpr std::size_t kEnvironmentStringsSearched = 50;
constexpr std::size_t kLongestCommandText = 124;
constexpr const char* kDefaultInterpreter = "\\COMMAND.COM";

// Runs of blanks yield no empty words.
std::vector<std::string> splitAtBlanks(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ') {
      if (!word.empty()) {
        words.push_back(word);
        word.clear();
      }
    } else {
      word += c;
    }
  }
  if (!word.empty()) {
    words.push_back(word);
  }
  return words;
}

}  // namespace

void startCommandInterpreter(const Environment& environment, ProcessSpawner& spawner) {
  const std::vector<std::string> strings = environment.strings();
  for (std::size_t i = 0; i < kEnvironmentStringsSearched && i < strings.size(); ++i) {
    const std::string& entry = strings[i];
    // Only the first seven characters are compared, so COMSPECX matches too;
    // its value is still taken from the ninth character on.
    if (entry.compare(0, 7, "COMSPEC") != 0) {
      continue;
    }
    // A string of eight characters or fewer has no value, which leaves " /c" as the text.
    const std::string command_text = (entry.size() > 8 ? entry.substr(8) : std::string()) + " /c";
    // The limit counts the added " /c", so a value may have 121 characters at most.
    if (command_text.size() > kLongestCommandText) {
      throw DoorError(ErrorNumber::IllegalFunctionCall, "command text too long");
    }
    const std::string program = environment.variable("COMSPEC").value_or(kDefaultInterpreter);
    std::vector<std::string> args{"/C"};
    for (std::string& word : splitAtBlanks(command_text)) {
      args.push_back(std::move(word));
    }
    spawner.runAndWait(program, args);
    return;
  }
}

}  // namespace mirvando

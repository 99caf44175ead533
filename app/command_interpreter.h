#ifndef MIRVANDO_APP_COMMAND_INTERPRETER_H_
#define MIRVANDO_APP_COMMAND_INTERPRETER_H_

namespace mirvando {

class Environment;
class ProcessSpawner;

/// Looks for an environment string beginning "COMSPEC" among the first 50
/// and, when there is one, starts the command interpreter once with the
/// command line "/C <value> /c" and waits for it to end. Raises DoorError
/// when it cannot be started or the command text is longer than 124
/// characters.
void startCommandInterpreter(const Environment& environment, ProcessSpawner& spawner);

}  // namespace mirvando

#endif  // MIRVANDO_APP_COMMAND_INTERPRETER_H_

/*
 * Wires the Linux objects into one platform, logging a malformed timeout variable and still
 * passing its value on.
 */
#include "posix/posix_platform.h"

#include <utility>

#include "inputs/seconds_variable.h"

namespace mirvando {
namespace {

// The variable's seconds; one that is no whole number is noted.
SecondsVariable noted(SecondsVariable variable, SystemLog& log, const std::string& waiting_for) {
  if (!variable.Valid) {
    log.note(invalidSecondsNote(variable, waiting_for));
  }
  return variable;
}

}  // namespace

// Members are built in the order the header declares them, not as listed here: environment_ and
// log_ must stay declared above files_ and ports_, whose arguments already use both.
PosixPlatform::PosixPlatform(InheritedDescriptors inherited)
    : files_(millisecondsOf(noted(readLockTimeout(environment_), log_,
                                  "for another node's hold on the list files"))),
      locks_(log_),
      terminal_(environment_, log_),
      ports_(environment_, terminal_, log_,
             noted(readIdleTimeout(environment_), log_, "for a caller's key").Seconds,
             std::move(inherited)),
      platform_{environment_, spawner_, files_, locks_, clock_,
                speaker_,     terminal_, ports_, log_, bases_} {}

}  // namespace mirvando

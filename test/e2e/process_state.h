#ifndef MIRVANDO_TEST_E2E_PROCESS_STATE_H_
#define MIRVANDO_TEST_E2E_PROCESS_STATE_H_

// What /proc tells of a running door, so that a test acts once the door is
// where the test needs it (holding a file open, blocked in a system call,
// past a signal), never after a guessed pause.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace mirvando::e2e {

// Checks `condition` about every millisecond until it holds; false if it
// still does not after `limit`.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

// Waits, as `eventually` does, for child `pid` to end, and kills it where
// it has not by then (so that no test waits for ever); true when it ended
// of itself. `status` gets its wait status.
bool endsOfItself(pid_t pid, int& status);

// Whether process `pid` holds `path` open on one of its descriptors.
bool holdsOpen(pid_t pid, const std::string& path);

// Whether process `pid` sleeps inside system call `number`
// (<sys/syscall.h>) on its main thread.
bool sleepsIn(pid_t pid, long number);

// Whether `signal_number` is still pending for process `pid`: sent, but not
// yet taken by a handler.
bool signalPending(pid_t pid, int signal_number);

}  // namespace mirvando::e2e

#endif  // MIRVANDO_TEST_E2E_PROCESS_STATE_H_

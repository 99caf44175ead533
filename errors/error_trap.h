#ifndef MIRVANDO_ERRORS_ERROR_TRAP_H_
#define MIRVANDO_ERRORS_ERROR_TRAP_H_

#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "errors/door_error.h"

namespace mirvando {

/// The handlers a run arms, one at a time, in the order a run arms them.
enum class Handler {
  None,
  SettingsHandler,
  LevelListHandler,
  DropFileHandler,
  HistoryHandler,
  ErrorLogHandler,
  PortDefinitionHandler,
  ClosingHandler,
  FinalHandler,
};

/// The program sections an error is recorded under.
namespace section {
inline constexpr int kStartUp = 0;
inline constexpr int kSettings = 100;
inline constexpr int kCaller = 200;
inline constexpr int kHistoryRecovery = 300;
inline constexpr int kListCompose = 400;
inline constexpr int kListWrite = 500;
inline constexpr int kLinkSetUp = 600;
inline constexpr int kPortOpen = 700;
inline constexpr int kCarrier = 800;
inline constexpr int kEnd = 900;
inline constexpr int kDisplay = 910;
}  // namespace section

/// What the handler that takes an error is told.
struct TrappedError {
  ErrorNumber Number;
  int Section;
  std::string Detail;  // what the platform said (the path, the reason), for the system log
};

/// The error trap: one armed handler, a flag for whether trapping is on, and
/// the section the run is in.
///
/// How this works: risky work runs inside `guard`. A DoorError raised there
/// while trapping is on turns trapping off and goes to the armed handler
/// (through the dispatcher the driver supplies); the guarded work does not go
/// on. A handler either ends the run by throwing one of the run-ending types,
/// or returns, and the run goes on after the guard. A DoorError raised while
/// trapping is off (before the first arming, in a handler's own steps, or
/// after a handler that goes on) leaves `guard` untouched and ends the run
/// untrapped at the top of the driver.
class ErrorTrap {
 public:
  using Dispatcher = std::function<void(Handler, const TrappedError&)>;

  explicit ErrorTrap(Dispatcher dispatcher) : dispatcher_(std::move(dispatcher)) {}

  /// Makes `handler` the armed one and turns trapping on.
  void armHandler(Handler handler) {
    armed_ = handler;
    trapping_ = true;
  }
  void turnTrappingOff() { trapping_ = false; }

  Handler armed() const { return armed_; }
  bool trapping() const { return trapping_; }

  int sectionNumber() const { return section_; }
  void setSectionNumber(int number) { section_ = number; }

  /// Runs `work`; a DoorError from it goes to the armed handler. Running out
  /// of memory is error 7 and an over-long text error 14, like any other.
  template <typename Work>
  void guard(Work&& work) {
    try {
      work();
    } catch (const DoorError& error) {
      take(error);
    } catch (const std::bad_alloc&) {
      take(DoorError(ErrorNumber::OutOfMemory));
    } catch (const std::length_error&) {
      take(DoorError(ErrorNumber::OutOfStringSpace));
    }
  }

 private:
  void take(const DoorError& error) {
    if (!trapping_) {
      throw error;
    }
    trapping_ = false;
    dispatcher_(armed_, TrappedError{error.number(), section_, error.detail()});
  }

  Dispatcher dispatcher_;
  Handler armed_ = Handler::None;
  bool trapping_ = false;
  int section_ = section::kStartUp;
};

/// Puts the run in a section for the length of an operation. On a normal
/// return the caller's section comes back; when an error leaves the
/// operation the section stays, so the error is recorded under the section
/// of the operation that failed, not that of its caller.
class SectionScope {
 public:
  SectionScope(ErrorTrap& trap, int number)
      : trap_(trap), previous_(trap.sectionNumber()), exceptions_(std::uncaught_exceptions()) {
    trap_.setSectionNumber(number);
  }
  ~SectionScope() {
    if (std::uncaught_exceptions() == exceptions_) {
      trap_.setSectionNumber(previous_);
    }
  }
  SectionScope(const SectionScope&) = delete;
  SectionScope& operator=(const SectionScope&) = delete;

 private:
  ErrorTrap& trap_;
  int previous_;
  int exceptions_;
};

/// Ends the run through the end step (closing texts where due, then the
/// final step): thrown by the carrier test, for an exempt caller and by the
/// port-definition handler.
struct SessionEnds {};

/// Ends the process with `ExitStatus`: thrown by the final step once it has
/// closed everything, and by the final handler.
struct RunEnds {
  int ExitStatus = 0;
};

}  // namespace mirvando

#endif  // MIRVANDO_ERRORS_ERROR_TRAP_H_

#ifndef MIRVANDO_FUZZ_FUZZ_CHECK_H_
#define MIRVANDO_FUZZ_FUZZ_CHECK_H_

// What every fuzz target shares: a check that stops the fuzzer on a broken
// invariant, and a way to run a step for which some DoorErrors are an
// accepted outcome and any other error is a fault.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "errors/door_error.h"

namespace mirvando::fuzz {

// An abort is what libFuzzer reports as a crash, with the input saved.
[[noreturn]] inline void invariantBroken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::abort();
}

// The checks stay in every build type (NDEBUG would remove an assert).
#define FUZZ_CHECK(condition)                                           \
  do {                                                                  \
    if (!(condition)) {                                                 \
      ::mirvando::fuzz::invariantBroken(#condition, __FILE__, __LINE__); \
    }                                                                   \
  } while (false)

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// Runs `step`; true when it returns, false when it raises one of the
/// `accepted` errors. Any other DoorError breaks the invariant; any other
/// exception escapes and libFuzzer reports it.
template <typename Step>
bool succeeds(std::initializer_list<ErrorNumber> accepted, Step&& step) {
  try {
    step();
    return true;
  } catch (const DoorError& error) {
    for (ErrorNumber number : accepted) {
      if (error.number() == number) {
        return false;
      }
    }
    std::fprintf(stderr, "unexpected DoorError %d: %s\n", static_cast<int>(error.number()),
                 error.detail().c_str());
    invariantBroken("only the accepted errors are raised", __FILE__, __LINE__);
  }
}

}  // namespace mirvando::fuzz

#endif  // MIRVANDO_FUZZ_FUZZ_CHECK_H_

/*
 * Carries a board's call out to a message area and brings the area's newest calls back as a list.
 * The three entry points are independent steps sharing no state: one posts, one reads rows, one
 * writes those rows to two files. The work on the area and the files runs inside one wrapper that
 * turns an exception into a log line and a false result. The rows read by the second step are
 * meant for the third, so the caller must check that they exist first.
 */
#include "app/network_steps.h"

#include <exception>
#include <memory>
#include <new>
#include <optional>

#include "errors/door_error.h"
#include "errors/error_log.h"
#include "errors/error_trap.h"
#include "network/ftn_address.h"
#include "network/jam_base.h"
#include "network/last_call_message.h"
#include "network/last_call_post.h"
#include "inputs/network_variables.h"
#include "platform/platform.h"
#include "screen/list_screen.h"
#include "text/text_pieces.h"

namespace mirvando {
namespace {

// What the message says the board runs on.
constexpr const char* kSystemName = "Linux";

// The name the door gives itself in its messages ("MIRVANDO 3.2").
std::string networkProgramName() { return std::string("MIRVANDO ") + kVersionText; }

// The section is kEnd whichever step failed, so the outcome text is what tells the steps apart in
// the log.
void tellFailure(Platform& platform, ErrorNumber number, const std::string& detail,
                 const std::string& outcome) {
  platform.log.error(systemLogLine(number, section::kEnd, detail, outcome));
}

// Runs `step`; a failure of any kind is one line in the system log. True
// when the step ran through.
template <typename Step>
bool withoutFailing(Platform& platform, const std::string& outcome, Step step) {
  // bad_alloc is itself a std::exception, so its clause must stand before the general one or it
  // would be logged as IllegalFunctionCall.
  try {
    step();
    return true;
  } catch (const DoorError& error) {
    tellFailure(platform, error.number(), error.detail(), outcome);
  } catch (const std::bad_alloc&) {
    tellFailure(platform, ErrorNumber::OutOfMemory, {}, outcome);
  } catch (const std::exception& error) {
    tellFailure(platform, ErrorNumber::IllegalFunctionCall, error.what(), outcome);
  }
  return false;
}

}  // namespace

void postToNetwork(Platform& platform, const NetworkSetup& setup, const NetworkCaller& caller,
                   int lock_timeout_ms) {
  const std::string dropped = "the call is not posted to the network area " + setup.Area;
  // Parsed before the area is touched: "fsxnet" gives no address, so one line is logged and no
  // base is opened.
  const std::optional<FtnAddress> address = parseFtnAddress(setup.Address);
  if (!address) {
    platform.log.error(std::string(kNetworkAddressVariable) + "=\"" + setup.Address +
                       "\" is no address of the form zone:net/node or zone:net/node.point; " +
                       dropped);
    return;
  }
  withoutFailing(platform, dropped, [&] {
    LastCallPost post;
    // The clock is read once, so the date and time texts cannot fall on different sides of
    // midnight.
    post.Now = platform.clock.moment();
    post.Call.Alias = withoutTrailingBlanks(caller.Alias);
    post.Call.Bbs = caller.BbsName;
    post.Call.Date = lastCallDate(post.Now);
    post.Call.Time = lastCallTime(post.Now);
    post.Call.Location = withoutTrailingBlanks(caller.Location);
    post.Call.System = kSystemName;
    post.Call.Telnet = setup.Telnet;
    post.Address = *address;
    post.BbsName = caller.BbsName;
    post.Program = networkProgramName();
    JamBase base(platform.bases, setup.Area);
    postLastCall(base, post, lock_timeout_ms);
  });
}

std::optional<std::vector<NetworkRow>> readNetworkRows(Platform& platform,
                                                       const NetworkSetup& setup,
                                                       std::size_t most_rows) {
  // No value means the read failed; an empty vector means an area with no callers, which still
  // gets its list written.
  std::optional<std::vector<NetworkRow>> rows;
  withoutFailing(platform, "the network's list is left as it was", [&] {
    JamBase base(platform.bases, setup.Area);
    try {
      rows = networkRows(newestLastCalls(base, most_rows), most_rows);
    } catch (const DoorError& error) {
      // No area yet (nothing was ever posted or tossed into it): no callers.
      if (error.number() != ErrorNumber::FileNotFound) {
        // Goes on to withoutFailing, which logs it, and rows stays without a value.
        throw;
      }
      rows.emplace();
    }
  });
  return rows;
}

bool writeNetworkLists(Platform& platform, const NetworkSetup& setup, const NetworkListLook& look,
                       const std::vector<NetworkRow>& rows, int lock_timeout_ms) {
  return withoutFailing(platform, "the network's list files are not written", [&] {
    // Both texts are composed before the lock is taken, so it is held only for the writing and a
    // failure here leaves both files untouched.
    const std::string colour = composeNetworkList(ListPass::Colour, look, rows);
    const std::string plain = composeNetworkList(ListPass::Plain, look, rows);
    const std::unique_ptr<ListLock> lock =
        platform.locks.lockList(setup.ListPath, LockKind::Exclusive, lock_timeout_ms);
    platform.files.replaceFile(setup.ListPath, colour);
    platform.files.replaceFile(setup.PlainListPath, plain);
  });
}

}  // namespace mirvando

#include "display/list_display.h"

#include <string>

#include "errors/error_trap.h"
#include "link/door_link.h"
#include "platform/file_system.h"
#include "screen/pager.h"
#include "text/code_page_437.h"
#include "text/text_lines.h"

namespace mirvando {
namespace {

constexpr std::string_view kMorePrompt = "MORE;(S)top,  or Continue.. ";
constexpr std::string_view kEndPrompt =
    "                 End of list,  Press Any Key to Continue.. ";

// The local MORE prompt of the colour pass is wiped by overwriting it: five
// blanks and CAN, twice, between two CRs.
constexpr std::string_view kEraseLocalPrompt = "\r     \x18     \x18\r";

// Sent to both screens after an answered prompt when a caller is on line.
constexpr std::string_view kPromptLineBack = "\r\x1e\x08";

}  // namespace

ListDisplay::ListDisplay(DoorLink& link, FileSystem& files, ErrorTrap& trap)
    : link_(link), files_(files), trap_(trap) {}

void ListDisplay::maybeShowList(ListPass pass, const ShowRequest& request) {
  if (request.QuietCaller || !request.ShowToCaller) {
    return;
  }
  link_.openDoorLink(request.Link);
  if ((request.GraphicsMode == "GR" && pass == ListPass::Colour) ||
      (request.GraphicsMode == "NG" && pass == ListPass::Plain)) {
    showList(pass, request);
  }
}

void ListDisplay::showList(ListPass pass, const ShowRequest& request) {
  SectionScope display(trap_, section::kDisplay);
  // Only the clearing text of the pass is used here; the colours do not matter.
  const std::string clear_screen = buildScreenCodes(pass, "", 0, 0).ClearScreen;
  // Read a part at a time as the pages go out: a long list is never held
  // whole, and the file opened here is shown to its end even when another
  // node replaces it meanwhile.
  const std::unique_ptr<FileReader> list_file =
      files_.openFile(pass == ListPass::Colour ? request.HistoryPath : request.PlainListPath);
  link_.openConsole();
  const bool remote = !link_.localMode();

  startDisplay(pass, clear_screen, remote);
  sendLines(pass, request, *list_file, clear_screen, remote);
  if (!StopFlag) {
    endOfList(remote);
  }
  closeDisplay(pass, request, clear_screen, remote);
}

void ListDisplay::startDisplay(ListPass pass, std::string_view clear_screen, bool remote) {
  if (pass == ListPass::Colour) {
    link_.consoleWriteLine(clear_screen);
    if (remote) {
      link_.modemWriteLine(clear_screen);
    }
  } else if (remote) {
    link_.modemWriteLine(clear_screen);
  }
}

void ListDisplay::sendLines(ListPass pass, const ShowRequest& request, FileReader& list_file,
                            std::string_view clear_screen, bool remote) {
  const std::string code1_clear = request.DisplayCode1 + std::string(clear_screen);
  const std::string code2_clear = request.DisplayCode2 + std::string(clear_screen);
  Pager pager;
  PartedLines lines;
  std::string_view line;
  for (;;) {
    if (!lines.next(line)) {
      if (lines.finished()) {
        sendPage();
        return;
      }
      std::string_view part;
      try {
        if (list_file.nextPart(part)) {
          lines.add(part);
        } else {
          lines.finish();
        }
      } catch (...) {
        sendPage();  // the lines before a failed read go out as they would have
        throw;
      }
      continue;
    }
    takeLine(line, line == code2_clear || (pass == ListPass::Plain && line == code1_clear),
             remote);
    if (pager.lineSent()) {
      sendPage();
      morePrompt(pass, pager);
      if (StopFlag) {
        return;
      }
    }
  }
}

// A line of the list into the page for each screen: the caller's line ends
// with LF CR, the local screen's with CR CR LF. The list's first line clears
// the caller's screen; on the local screen the clearing is done directly
// rather than by the console driver.
void ListDisplay::takeLine(std::string_view line, bool clears_screen, bool remote) {
  if (clears_screen) {
    sendPage();
    link_.consoleWriteLine("");
    link_.clearLocalScreen();
  } else {
    local_page_ += line;
    local_page_ += "\r\r\n";
  }
  if (remote) {
    page_ += line;
    page_ += "\n\r";
  }
}

// A page goes to each screen in one piece, through the line's charset and
// telnet layers once rather than twice a line: the bytes are the same, and
// neither screen is written to before the prompt's flush either way, but for
// the local screen's own flush once it holds 4 KiB.
void ListDisplay::sendPage() {
  if (!local_page_.empty()) {
    link_.consoleWrite(local_page_);
    local_page_.clear();
  }
  if (!page_.empty()) {
    link_.modemWrite(page_);
    page_.clear();
  }
}

void ListDisplay::endOfList(bool remote) {
  link_.checkCarrier();
  link_.consoleWrite("\n" + std::string(kEndPrompt));
  if (remote) {
    link_.modemWrite("\n\r" + std::string(kEndPrompt));
    link_.modemReadByte();
  } else {
    SectionScope key_wait(trap_, section::kListWrite);
    link_.waitLocalKey();
  }
}

void ListDisplay::closeDisplay(ListPass pass, const ShowRequest& request,
                               std::string_view clear_screen, bool remote) {
  SectionScope closing(trap_, section::kListWrite);
  const std::string& graphics = request.GraphicsMode;
  if (pass == ListPass::Plain && remote && graphics == "NG") {
    link_.modemWriteLine(std::string(1, cp437::kFormFeed));
  }
  if (pass == ListPass::Colour && remote && graphics == "GR") {
    link_.consoleWriteLine(clear_screen);
  }
  if (!remote && graphics == "NG") {
    link_.consoleWriteLine(std::string(1, cp437::kFormFeed));
  }
  if (remote) {
    link_.modemWriteLine(clear_screen);
  }
  link_.closeConsole();
  link_.clearLocalScreen();
}

void ListDisplay::morePrompt(ListPass pass, Pager& pager) {
  link_.checkCarrier();
  std::string key;
  link_.consoleWrite(kMorePrompt);
  if (link_.localMode()) {
    // With no local keyboard the wait gives "" at once, which counts as a key.
    key = link_.waitLocalKey();
    link_.consoleWrite(pass == ListPass::Plain ? std::string_view("\r\n") : kEraseLocalPrompt);
  } else {
    link_.modemWrite("\r" + std::string(kMorePrompt));
    // A hang-up during the wait ends the session there, so a byte always comes.
    key.assign(1, static_cast<char>(link_.modemReadByte()));
  }
  link_.checkCarrier();
  if (isStopAnswer(key)) {
    StopFlag = true;
  }
  pager.promptAnswered();
  if (!link_.localMode()) {
    link_.consoleWrite(kPromptLineBack);
    link_.modemWrite(kPromptLineBack);
  }
}

}  // namespace mirvando

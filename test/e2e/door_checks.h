#ifndef MIRVANDO_TEST_E2E_DOOR_CHECKS_H_
#define MIRVANDO_TEST_E2E_DOOR_CHECKS_H_

// Set-ups and checks that the end-to-end tests share.

#include <string>
#include <vector>

#include "test/e2e/door_harness.h"
#include "test/e2e/list_model.h"

namespace mirvando::e2e {

// Whether the door and the tests are built with AddressSanitizer, which
// reserves more address space than a test's limit allows.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kBuiltWithAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kBuiltWithAddressSanitizer = true;
#else
inline constexpr bool kBuiltWithAddressSanitizer = false;
#endif
#else
inline constexpr bool kBuiltWithAddressSanitizer = false;
#endif

// The default caller's row body at the default clock (23 December, 13:45).
std::string adaBody();

// The default settings with the list not shown (settings line 13 "N"): a
// record-only call.
ConfigFile quietDisplayConfig();

// The default caller on a modem port: `port_word` in line 1, 8 data bits,
// `graphics` in line 20.
DropFileText remoteCaller(const std::string& port_word, const std::string& graphics = "GR");

// Whether a system log daemon takes the door's lines here (a socket at
// /dev/log); where none does, they go to Mirvando.log in the door's folder.
bool systemLogListens();

// strace, and whether it can trace a program here (installed, ptrace
// allowed).
inline constexpr const char* kStrace = "/usr/bin/strace";
bool straceWorks();

// The names a run leaves in the door's folder, sorted, with Mirvando.log
// where the door's lines for the sysop go there: `wrote_to_log` says
// whether the run had any.
std::vector<std::string> withSysopLog(std::vector<std::string> names, bool wrote_to_log = true);

// Writes Mirvando.cfg and DOOR.SYS into the scratch folder.
void setUpDoor(const DoorHarness& h, const ConfigFile& config, const DropFileText& drop,
               std::string_view eol = "\r\n");

// `n` rows of earlier callers, newest first; the newest has the colour
// (1, 33), the others other colours of the cycle.
std::vector<Row> sampleRows(int n);

// A colour list holding `rows`, as an earlier run of the door leaves it.
std::string historyFile(const std::vector<Row>& rows);

// Compares both list files of the scratch folder with the screen, byte for
// byte; the credit text is taken from the files after its shape has been
// checked. Gives the colour file's text.
std::string expectListFiles(const DoorHarness& h, ListScreen screen,
                            const std::string& colour_name = "LASTCALL.ANS",
                            const std::string& plain_name = "LASTCALL.TXT");

// The same for the colour list file alone (for runs that leave the plain
// list as it was).
std::string expectColourFile(const DoorHarness& h, ListScreen screen,
                             const std::string& colour_name = "LASTCALL.ANS");

// The colour list the default settings give for `rows`, with the credit text
// of the files in the scratch folder.
ListScreen defaultScreen(std::vector<Row> rows);

// A history of `old_rows` rows, all kept (the settings allow 60). With 40 the
// list file runs to 50 lines with the new caller: a MORE prompt after line 29
// and another after line 50, its last.
struct LongList {
  explicit LongList(int old_rows = 40) : Old(sampleRows(old_rows)) {}
  std::vector<Row> Old;
  ConfigFile Config = [] {
    ConfigFile config = defaultConfig();
    config.line(6) = "60";
    return config;
  }();
  std::vector<Row> rowsAfter() const {
    std::vector<Row> rows = {Row{rowColour(1, 34), adaBody()}};
    rows.insert(rows.end(), Old.begin(), Old.end());
    return rows;
  }
};

// What a caller of `list` is sent up to the end-of-list prompt, when Enter
// (one CR) answered its one MORE prompt; checks the colour list file too.
std::string shownUpToTheEndPrompt(const DoorHarness& h, const LongList& list);

// The row lines of a list file: those after the separator line, up to the
// bottom border.
std::vector<std::string> rowLinesOf(const std::string& file);

// ROT47, as the network's last-caller messages encode their fields: each
// byte 33 to 126 moved 47 places within that range, every other byte kept.
std::string rot47(const std::string& text);

// How often `piece` stands in `text`, counting from the end of each find.
int countOf(const std::string& text, const std::string& piece);

// Failure text with the run's streams, for the end of an assertion.
std::string describe(const RunResult& result);

}  // namespace mirvando::e2e

#endif  // MIRVANDO_TEST_E2E_DOOR_CHECKS_H_

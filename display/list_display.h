#ifndef MIRVANDO_DISPLAY_LIST_DISPLAY_H_
#define MIRVANDO_DISPLAY_LIST_DISPLAY_H_

// Showing a list file to the caller and on the sysop's screen.
//
// How this works: after each pass has written its list file, the run asks
// `maybeShowList` whether this caller sees anything. When the caller is to
// see a list, the door link is opened (in both passes), and the pass whose
// file matches the caller's graphics word ("GR" colour, "NG" plain) shows it
// line by line: to the local console always, to the modem when the call is
// remote, with a MORE prompt every page (see screen/pager.h) and the
// end-of-list prompt, then both screens are cleared. An S at a MORE prompt
// stops the display and sets `StopFlag` for the rest of the run.

#include <string>
#include <string_view>

#include "errors/error_trap.h"
#include "link/door_link.h"
#include "screen/colour_codes.h"

namespace mirvando {

class FileReader;
class FileSystem;
class Pager;

/// What the showing needs of the call and of the settings.
struct ShowRequest {
  bool QuietCaller = false;   // a quiet caller is recorded but sees nothing
  bool ShowToCaller = false;  // settings line 13
  std::string GraphicsMode;   // "GR", "NG" or anything else (nothing shown)
  std::string DisplayCode1;   // the BBS's two display codes, which mark the
  std::string DisplayCode2;   // list's first line
  std::string HistoryPath;    // the colour list file
  std::string PlainListPath;  // the plain list file
  LinkRequest Link;
};

/// Shows a list file to the caller and on the local screen, a page at a
/// time, with a MORE prompt every page and the end-of-list prompt.
class ListDisplay {
 public:
  ListDisplay(DoorLink& link, FileSystem& files, ErrorTrap& trap);

  /// Once per pass, after its list file has been written: opens the door
  /// link when the caller is to see a list, and shows the pass's file when
  /// the caller's graphics word asks for it.
  void maybeShowList(ListPass pass, const ShowRequest& request);

  /// The display of one list file.
  void showList(ListPass pass, const ShowRequest& request);

  /// Set when the caller answers a MORE prompt with S; stays set for the run.
  bool StopFlag = false;

 private:
  void startDisplay(ListPass pass, std::string_view clear_screen, bool remote);
  void sendLines(ListPass pass, const ShowRequest& request, FileReader& list_file,
                 std::string_view clear_screen, bool remote);
  void endOfList(bool remote);
  void closeDisplay(ListPass pass, const ShowRequest& request, std::string_view clear_screen,
                    bool remote);
  void morePrompt(ListPass pass, Pager& pager);
  void takeLine(std::string_view line, bool clears_screen, bool remote);
  void sendPage();

  DoorLink& link_;
  FileSystem& files_;
  ErrorTrap& trap_;
  // The lines since the last prompt, for the caller and the local screen,
  // each kept for one write.
  std::string page_;
  std::string local_page_;
};

}  // namespace mirvando

#endif  // MIRVANDO_DISPLAY_LIST_DISPLAY_H_

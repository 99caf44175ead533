#ifndef MIRVANDO_SCREEN_LIST_DISPLAY_H_
#define MIRVANDO_SCREEN_LIST_DISPLAY_H_

#include <string>

#include "errors/error_trap.h"
#include "screen/colour_codes.h"

namespace mirvando {

class DoorLink;
class FileSystem;
class Pager;
struct DropFile;
struct Settings;

/// Shows a list file to the caller and on the local screen, a page at a
/// time, with a MORE prompt every page and the end-of-list prompt.
class ListDisplay {
 public:
  ListDisplay(DoorLink& link, FileSystem& files, ErrorTrap& trap);

  /// Once per pass, after its list file has been written: opens the door
  /// link when the caller is to see a list, and shows the pass's file when
  /// the caller's graphics word asks for it.
  void maybeShowList(ListPass pass, const Settings& settings, const DropFile& drop_file);

  /// The display of one list file.
  void showList(ListPass pass, const Settings& settings, const DropFile& drop_file);

  /// Set when the caller answers a MORE prompt with S; stays set for the run.
  bool StopFlag = false;

 private:
  void morePrompt(ListPass pass, Pager& pager);

  DoorLink& link_;
  FileSystem& files_;
  ErrorTrap& trap_;
};

}  // namespace mirvando

#endif  // MIRVANDO_SCREEN_LIST_DISPLAY_H_

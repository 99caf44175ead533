#ifndef MIRVANDO_CALLERS_LIST_FILE_H_
#define MIRVANDO_CALLERS_LIST_FILE_H_

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "screen/colour_codes.h"

namespace mirvando {

struct CallerRecord;

/// One old row read back from the colour list: positions 1 to 9 (frame,
/// blank, row colour) and the 73 characters from the name to column B. The
/// texts are views: into the list text that History keeps, or into texts
/// whoever builds a row keeps for as long as the row is used, and never an
/// empty view that points nowhere (a row's parts are copied as they stand).
/// A list of thousands of rows is thus read back without a copy of each row.
struct OldRow {
  std::string_view RowPrefix;
  std::string_view RowBody;
};

/// What reading the colour list back gives. It keeps the list's text (or,
/// read from a file, the rows kept), which its rows point into, so it is
/// neither copied nor moved.
struct History {
  History() = default;
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  std::vector<OldRow> Rows;  // newest first; k = Rows.size()
  int SeedIntensity = 1;
  int SeedColour = 34;
  std::string Text;                  // the list text the rows were read from
  std::deque<std::string> Kept;      // the rows kept from a file, a block of them each
  std::deque<std::string> Repaired;  // the bodies the row repair changed
};

/// The number of rows a list keeps for settings line 6: its whole part, and
/// at least 1. A length below 1 or with a fraction would otherwise never stop
/// the reading back.
int usableListLength(float list_length);

/// Reads the old rows back from the colour list's text into `history`,
/// keeping at most `list_length` - 1 of them (`list_length` as
/// `usableListLength` gives it). Lines end at CR LF, LF alone or CR alone. Raises DoorError
/// 62 when the text ends before the separator line, when a row line holds no
/// frame byte 186, when an empty line is the last line, or when a line it
/// reads is longer than 1 MiB (no list line comes near that); `history.Rows`
/// then holds the rows read before the fault (a faulty row line is not kept).
/// On success the seed is taken from the newest old row (0, 0 when there is
/// none).
void readHistory(std::string file_text, int list_length, History& history);

/// The same, read from the file a part at a time and only as far as the
/// reading needs: what lies past the rows kept is never read, and a line far
/// longer than any list line ends the reading as a damaged list does, read
/// no further than that. The rows kept are copied into `history.Kept`.
void readHistory(FileReader& file, int list_length, History& history);

/// The rows of the colour list `file` reads, at most `most_rows` of them,
/// read and faulting as readHistory does but without taking a seed: a list
/// another node has written, read back to be written again as it stands.
void readListRows(FileReader& file, std::size_t most_rows, History& history);

/// Every row of the colour list's text into `history`, newest first, however
/// many it holds: the rows a caller is shown, where readHistory keeps only
/// those that stay in the next list. Rows are cut and repaired as readHistory
/// does, and the same faults raise DoorError 62.
void readAllHistoryRows(std::string file_text, History& history);

/// The intensity digit (prefix position 5) and colour number (positions 7 and
/// 8) of a row's colour, each 0 where the prefix holds no number there.
void rowColourOf(const OldRow& row, int& intensity, int& colour);

/// The newest row's intensity and colour number from the seed.
void nextRowColour(int seed_intensity, int seed_colour, int& intensity, int& colour);

/// `CallerCount`: k + 1 in decimal with one leading blank, padded to 4.
std::string callerCount(std::size_t rows_in_new_list);

/// The new caller's row in the form of the pass (without its line end).
std::string composeNewRow(ListPass pass, const ScreenCodes& codes, const CallerRecord& record);

/// An old row in the form of the pass (without its line end).
std::string composeOldRow(ListPass pass, const ScreenCodes& codes, const OldRow& row);

/// A list file's text a part at a time, so that it is written without being
/// held whole: the head, then the rows some hundreds at a time, then the foot
/// and the empty last line. Without a new caller's record every row comes
/// from `rows` (a list read back as it stands). The rows are not copied and
/// must outlive the parts; the room for the parts is taken at construction.
class ListFileParts : public ContentParts {
 public:
  ListFileParts(ListPass pass, const ScreenCodes& codes, std::string_view head,
                const CallerRecord* record, const std::vector<OldRow>& rows,
                std::string_view foot);

  bool next(std::string_view& part) override;

  /// A piece of a few bytes, copied as a block of this fixed size.
  static constexpr std::size_t kShortCopy = 16;
  using ShortPiece = std::array<char, kShortCopy>;

 private:
  enum class Stage { Head, Rows, Foot, Done };

  void putOldRow(const OldRow& row);

  ListPass pass_;
  std::string head_;
  std::string new_row_;  // empty without a new caller
  const std::vector<OldRow>& rows_;
  std::string row_end_;  // what follows every old row's body, its line end included
  ShortPiece short_row_end_{};  // the same for a short copy, where it is short enough
  std::string foot_;     // with the empty last line
  std::unique_ptr<char[]> chunk_;  // the room the rows of a part are copied into
  std::size_t room_ = 0;           // its size
  std::size_t used_ = 0;           // how much of it the part holds
  std::size_t next_row_ = 0;
  bool handed_out_ = false;  // chunk_ was the last part given
  Stage stage_ = Stage::Head;
};

/// The whole text of a list file: head, new row, old rows, foot, empty line.
std::string composeListFile(ListPass pass, const ScreenCodes& codes, std::string_view head,
                            const CallerRecord& record, const std::vector<OldRow>& rows,
                            std::string_view foot);

}  // namespace mirvando

#endif  // MIRVANDO_CALLERS_LIST_FILE_H_

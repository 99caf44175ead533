#ifndef MIRVANDO_EXPORT_SAMPLE_LISTS_FOR_TESTS_H_
#define MIRVANDO_EXPORT_SAMPLE_LISTS_FOR_TESTS_H_

// Test support, used only by tests (of this folder and the folders above it):
// real list files, made the way the door makes them, one call after the other.

#include <string>
#include <vector>

#include "callers/caller_record.h"
#include "callers/list_file.h"
#include "screen/colour_codes.h"
#include "screen/list_screen.h"

namespace mirvando::testing {

struct SampleCaller {
  std::string Name;
  std::string From;
  int Month = 1;
  int Day = 1;
  int Hour = 12;
  int Minute = 0;
  std::string ColumnA{};
  std::string ColumnB{};
};

struct SampleSetup {
  std::string BbsName = "Cave of Elk";
  std::string TitleLetter = "a";
  std::string ColumnALabel = "Baud";
  std::string ColumnBLabel = "Node";
  std::string DisplayCode = "\x05\x01";
  float HeadBreaks = 3;
  int ListLength = 10;
};

struct SampleLists {
  std::string Colour;  // HistoryFile
  std::string Plain;   // PlainListFile
};

inline CallerRecord sampleRecord(const SampleCaller& caller, const SampleSetup& setup) {
  CallerRecord record;
  record.Name = fixedWidth(caller.Name, 24);
  record.From = fixedWidth(caller.From, 19);
  record.VisitDate = visitDate(caller.Month, caller.Day);
  record.VisitTime = visitTime(caller.Hour, caller.Minute);
  record.ColumnA = fixedWidth(caller.ColumnA, 5);
  record.ColumnB = fixedWidth(caller.ColumnB, 4);
  record.ColumnALabel = fixedWidth(setup.ColumnALabel, 4);
  record.ColumnBLabel = fixedWidth(setup.ColumnBLabel, 4);
  return record;
}

/// Both list files after the door has recorded `callers`, oldest first,
/// starting without any list: each call reads the colour list back, puts its
/// caller on top and writes both files.
inline SampleLists listsAfterCalls(const std::vector<SampleCaller>& callers,
                                   const SampleSetup& setup = {}) {
  SampleLists lists;
  for (const SampleCaller& caller : callers) {
    History history;
    if (lists.Colour.empty()) {
      history.SeedIntensity = 1;  // the seed of a list that could not be read
      history.SeedColour = 34;
    } else {
      readHistory(lists.Colour, setup.ListLength, history);
    }
    int intensity = 0;
    int colour = 0;
    nextRowColour(history.SeedIntensity, history.SeedColour, intensity, colour);
    const CallerRecord record = sampleRecord(caller, setup);
    ListHeadInputs inputs;
    inputs.CallerCount = callerCount(history.Rows.size() + 1);
    inputs.BbsName = setup.BbsName;
    inputs.ColumnALabel = record.ColumnALabel;
    inputs.ColumnBLabel = record.ColumnBLabel;
    inputs.DisplayCode = setup.DisplayCode;
    inputs.HeadBreaks = setup.HeadBreaks;
    for (ListPass pass : {ListPass::Colour, ListPass::Plain}) {
      const ScreenCodes codes = buildScreenCodes(pass, setup.TitleLetter, intensity, colour);
      const std::string text =
          composeListFile(pass, codes, composeListHead(pass, codes, inputs), record,
                          history.Rows, composeListFoot(codes));
      (pass == ListPass::Colour ? lists.Colour : lists.Plain) = text;
    }
  }
  return lists;
}

/// The three callers of the export tests, oldest first: accents, characters
/// that web formats must escape, and control bytes.
inline std::vector<SampleCaller> hostileCallers() {
  return {
      {"Ren\x82 M\x81ller", "Z\x81rich, Schweiz", 3, 14, 9, 5, "14400", "1"},
      {"\"Bob\" <b>&amp; \\o/", "C:\\DOS & 'Tom'", 9, 15, 12, 30, "2400", "2"},
      {"Eve\x07\x1b[5mX", "Nowhere\x01", 12, 31, 23, 59, "Lockd", "3"},
  };
}

}  // namespace mirvando::testing

#endif  // MIRVANDO_EXPORT_SAMPLE_LISTS_FOR_TESTS_H_

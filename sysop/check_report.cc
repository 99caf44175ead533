#include "sysop/check_report.h"

#include <algorithm>
#include <string>
#include <vector>

namespace mirvando {
namespace {

// The columns a byte takes: one, but none for a UTF-8 character's
// continuation byte, so that the character takes one column.
std::size_t columnsOf(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80 ? 0 : 1;
}

// The columns a text takes.
std::size_t columnsOf(std::string_view text) {
  std::size_t columns = 0;
  for (char c : text) {
    columns += columnsOf(c);
  }
  return columns;
}

// `text` with a line end, broken at blanks so that no line runs past
// kReportWidth columns (a word longer than that, such as a long path, stays
// whole). A line taken further lines up under the text after `label` (its
// leading blanks and "why: ", "FAILS A RUN: "), else two columns in.
std::string wrapped(std::string_view text, std::size_t label) {
  std::string out;
  const std::string indent(label, ' ');
  std::string_view rest = text;
  bool first = true;
  while (true) {
    const std::size_t room = kReportWidth - (first ? 0 : indent.size());
    if (columnsOf(rest) <= room) {
      break;
    }
    // The last blank that fits.
    std::size_t cut = std::string_view::npos;
    for (std::size_t at = 1, columns = 1; at < rest.size() && columns <= room; ++at) {
      if (rest[at] == ' ' && (!first || at >= label)) {
        cut = at;
      }
      columns += columnsOf(rest[at]);
    }
    if (cut == std::string_view::npos) {
      // A word longer than the room stands on a line of its own.
      cut = rest.find(' ', first ? label : 0);
      if (cut == std::string_view::npos) {
        break;
      }
    }
    std::string_view head = rest.substr(0, cut);
    head = head.substr(0, head.find_last_not_of(' ') + 1);
    out += std::string(first ? "" : indent) + std::string(head) + "\n";
    rest = rest.substr(cut);
    rest = rest.substr(std::min(rest.find_first_not_of(' '), rest.size()));
    first = false;
  }
  return out + (first ? "" : indent) + std::string(rest) + "\n";
}

// The leading blanks of a line and a label ending in ": " right after them.
std::size_t labelWidth(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    return 0;
  }
  for (std::string_view label : {"why: ", "fix: ", "FAILS A RUN: ", "SURPRISE: "}) {
    if (text.substr(start, label.size()) == label) {
      return start + label.size();
    }
  }
  return start + 2;
}

std::string problemText(const CheckProblem& problem) {
  std::string text = problem.Kind == ProblemKind::FailsRun ? "  FAILS A RUN: "
                                                                     : "  SURPRISE: ";
  text += problem.What + "\n";
  if (!problem.Why.empty()) {
    text += "    why: " + problem.Why + "\n";
  }
  if (!problem.Fix.empty()) {
    text += "    fix: " + problem.Fix + "\n";
  }
  return text;
}

}  // namespace

std::string wrappedReport(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end;
    const std::string_view line = text.substr(start, end - start);
    out += wrapped(line, labelWidth(line));
    start = end + 1;
  }
  return out;
}

void ReportWriter::line(std::string_view text) {
  report_.Text += text;
  report_.Text += '\n';
}

void ReportWriter::heading(std::string_view text) {
  report_.Text += '\n';
  line(text);
}

void ReportWriter::failsRun(std::string what, std::string why, std::string fix) {
  report_.Problems.push_back(
      {ProblemKind::FailsRun, std::move(what), std::move(why), std::move(fix)});
}

void ReportWriter::surprise(std::string what, std::string why, std::string fix) {
  report_.Problems.push_back(
      {ProblemKind::Surprise, std::move(what), std::move(why), std::move(fix)});
}

bool ReportWriter::anyFailure() const {
  for (const CheckProblem& problem : report_.Problems) {
    if (problem.Kind == ProblemKind::FailsRun) {
      return true;
    }
  }
  return false;
}

CheckReport ReportWriter::finish() {
  std::size_t failures = 0;
  if (!report_.Problems.empty()) {
    heading("Problems:");
    for (const CheckProblem& problem : report_.Problems) {
      report_.Text += problemText(problem);
      failures += problem.Kind == ProblemKind::FailsRun ? 1 : 0;
    }
  }
  const std::size_t surprises = report_.Problems.size() - failures;
  std::string verdict;
  if (failures > 0) {
    verdict = "A run would fail: " + std::to_string(failures) +
              (failures == 1 ? " problem fails" : " problems fail") + " it";
    report_.ExitStatus = kCheckFailedExitStatus;
  } else {
    verdict = "A run would work";
  }
  if (surprises > 0) {
    verdict += (failures > 0 ? ", and " : ", but ") + std::to_string(surprises) +
               (surprises == 1 ? " thing" : " things") + " may surprise you";
  }
  heading(verdict + ".");
  return std::move(report_);
}

std::string pathAccessText(const PathState& state) {
  if (state.Readable && state.Writable) {
    return "can be read and written";
  }
  if (state.Readable) {
    return "can be read, not written";
  }
  if (state.Writable) {
    return "can be written, not read";
  }
  return "can be neither read nor written";
}

std::string describePath(const PathState& state) {
  const std::string access = pathAccessText(state);
  switch (state.Kind) {
    case PathKind::Missing:
      return state.Problem.empty() ? "missing" : "missing (" + state.Problem + ")";
    case PathKind::File: return "a file, " + access;
    case PathKind::Folder: return "a folder";
    case PathKind::Device: return "a character device, " + access;
    case PathKind::Other:
      return state.Problem.empty() ? "not a regular file" : "cannot be looked at (" +
                                                                state.Problem + ")";
  }
  return {};
}

std::string dropLineName(DropFileKind kind, int doorsys_line) {
  return std::string(kind == DropFileKind::Door32Sys ? "DOOR32.SYS" : "DOOR.SYS") + " line " +
         std::to_string(sourceLineFor(kind, doorsys_line));
}

}  // namespace mirvando

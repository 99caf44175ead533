/*
 * Gathers the check's report in one CheckReport: line() and heading() append to its text at once,
 * while failsRun() and surprise() queue problems beside it. Nothing queued shows in the text until
 * finish() writes the problems in the order they came, adds the verdict and moves the report out,
 * so finish() has to be the last call. The free functions at the end put path states and drop file
 * lines into words.
 */
#include "sysop/check_report.h"

namespace mirvando {
namespace {

// An empty Why or Fix leaves out its whole line, so a problem prints as one, two or three lines.
std::string problemText(const CheckProblem& problem) {
  std::string text = problem.Kind == CheckProblem::Weight::FailsRun ? "  FAILS A RUN: "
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
      {CheckProblem::Weight::FailsRun, std::move(what), std::move(why), std::move(fix)});
}

void ReportWriter::surprise(std::string what, std::string why, std::string fix) {
  report_.Problems.push_back(
      {CheckProblem::Weight::Surprise, std::move(what), std::move(why), std::move(fix)});
}

bool ReportWriter::anyFailure() const {
  for (const CheckProblem& problem : report_.Problems) {
    if (problem.Kind == CheckProblem::Weight::FailsRun) {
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
      failures += problem.Kind == CheckProblem::Weight::FailsRun ? 1 : 0;
    }
  }
  // Whatever is not FailsRun counts as a surprise. With one failure and two surprises queued, the
  // verdict reads "A run would fail: 1 problem fails it, and 2 things may surprise you."
  const std::size_t surprises = report_.Problems.size() - failures;
  std::string verdict;
  if (failures > 0) {
    verdict = "A run would fail: " + std::to_string(failures) +
              (failures == 1 ? " problem fails" : " problems fail") + " it";
    // Surprises alone leave the exit status as CheckReport set it up.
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
  // Access is worded for files and devices; a folder's is left out, and Missing and Other show the
  // state's Problem when there is one.
  switch (state.Type) {
    case PathState::Kind::Missing:
      return state.Problem.empty() ? "missing" : "missing (" + state.Problem + ")";
    case PathState::Kind::File: return "a file, " + access;
    case PathState::Kind::Folder: return "a folder";
    case PathState::Kind::Device: return "a character device, " + access;
    case PathState::Kind::Other:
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

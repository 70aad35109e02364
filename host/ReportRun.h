#pragma once
// One run of erp-report: the report window of the plug-in, created without a
// display, filled in from the options through its own handlers (the show
// handler, the code fields' exit checks, the situation boxes), its own run
// (Seleciona: the checks, the origin list, the selection, the customer
// summary), then the outputs: the printed report into a PDF file, the
// selection's rows into a spreadsheet and into a CSV file.
//
// The window talks to nobody: a seam of its own prints each message the
// window shows on stderr, answers it with its first button, and refuses any
// window that would wait for a person.
//
// Outputs are all or nothing: each is written under a hidden name beside its
// target and all of them take their names only once every one is complete.
// A refusal, a failure or Ctrl+C (SIGINT or SIGTERM) leaves every target as
// it was.
//
// Error policy: nothing escapes; the result is the exit status, and the
// reason is on stderr:
//   0 written; 1 refused by the window or failed (database, settings, files);
//   3 the window's "no data" message; 128 + signal when interrupted.
#include "ReportOptions.h"

namespace host {

inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoData = 3;

int runReport(const ReportOptions& options);

}  // namespace host

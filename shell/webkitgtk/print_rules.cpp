/*
 * Decides whether a page's window.print() may bring up the dialog, counts the cancels that
 * lengthen the wait after one, reads the report of which frame asked, and words the log line of a
 * refusal. answerScriptPrint takes the printAsker from readPrintAskerReport, and the history that
 * noteScriptPrintAnswered keeps up to date.
 */
#include "shell/webkitgtk/print_rules.h"

#include <algorithm>

#include "base/text.h"
#include "base/url.h"

scriptPrintAnswer answerScriptPrint(const printAsker& asker, const std::string& pageUrl,
                                    const scriptPrintHistory& history, bool dialogUp,
                                    double nowSeconds) {
  // Order matters: an open dialog refuses even a clicked ask, and an unreported ask is refused
  // before its click counts.
  if (dialogUp) return scriptPrintAnswer::dialogUp;
  if (!asker.Known) return scriptPrintAnswer::unknownAsker;
  // A click just before makes it the user's ask, which no wait holds back.
  if (asker.ClickedJustBefore) return scriptPrintAnswer::show;
  if (!asker.TopFrame) {
    std::string host = comparableHost(asker.Origin);
    // An empty host is refused even if the page's host is empty too, so two hosts that cannot be
    // read never match.
    if (host.empty() || host != comparableHost(pageUrl)) return scriptPrintAnswer::noClickInFrame;
  }
  if (history.Cancelled > 0 &&
      nowSeconds - history.LastCancelled < scriptPrintQuietSeconds(history.Cancelled)) {
    return scriptPrintAnswer::tooSoon;
  }
  return scriptPrintAnswer::show;
}

double scriptPrintQuietSeconds(unsigned cancelledInARow) {
  if (cancelledInARow <= 3) return 2;
  // Example: 5 cancels give min(2, 4) = 2 doublings, and 2 * 4 = 8 s; from 7 cancels on, the cap
  // keeps the wait at 32 s.
  unsigned doublings = std::min(cancelledInARow - 3, 4u);
  return 2.0 * (1u << doublings);
}

void noteScriptPrintAnswered(scriptPrintHistory& history, bool printed, double nowSeconds) {
  if (printed) {
    history.Cancelled = 0;
    return;
  }
  ++history.Cancelled;
  history.LastCancelled = nowSeconds;
}

printAsker readPrintAskerReport(const std::string& report) {
  printAsker asker;
  if (report.size() < 5 || report[1] != ' ' || report[3] != ' ') return asker;
  if ((report[0] != '0' && report[0] != '1') || (report[2] != '0' && report[2] != '1')) {
    return asker;
  }
  asker.Known = true;
  asker.TopFrame = report[0] == '1';
  asker.ClickedJustBefore = report[2] == '1';
  asker.Origin = report.substr(4);
  return asker;
}

std::string scriptPrintRefusalLine(scriptPrintAnswer answer, const printAsker& asker) {
  const std::string ignored = "ignored a print a page asked for: ";
  std::string origin = plainLine(asker.Origin, 200);
  switch (answer) {
    case scriptPrintAnswer::show:
      return "";
    case scriptPrintAnswer::dialogUp:
      return ignored + "a print dialog is up";
    case scriptPrintAnswer::unknownAsker:
      return ignored + "the asking frame did not say who it is";
    case scriptPrintAnswer::noClickInFrame:
      return ignored + "a frame of another host, with no click in it: " + origin;
    case scriptPrintAnswer::tooSoon:
      return ignored + "asked again soon after its dialog was cancelled: " + origin;
  }
  return "";
}

// When a page's own window.print() may bring up the print dialog, as
// browsers decide it: a frame of another host than its page's needs a click
// of the user inside it just before, and a script that asks again soon
// after the user cancelled its dialog is ignored for a while. Plain values,
// so the rules are tested without a display.
#pragma once

#include <string>

// What our script world inside the asking frame saw; the page's own script
// can neither reach nor change it.
struct printAsker {
  bool Known = false;              // a report came with the ask; without one, nobody is known
  bool TopFrame = false;           // the window's page itself, not a frame inside it
  std::string Origin;              // the frame's origin ("null" for an opaque one)
  bool ClickedJustBefore = false;  // the user clicked or typed in that frame just before
};

// How long a click or a key of the user counts for a print it asks for
// (the life of a user activation in browsers), in milliseconds.
inline constexpr double printClickLifeMs = 5000;

// The user's answers to dialogs a script brought up, in seconds of a
// steady clock.
struct scriptPrintHistory {
  unsigned Cancelled = 0;  // in a row, since the user last printed
  double LastCancelled = 0;
};

enum class scriptPrintAnswer {
  show,
  dialogUp,        // the window shows a print dialog already
  unknownAsker,    // no report of who asked came with it
  noClickInFrame,  // a frame of another host, with no click of the user in it
  tooSoon,         // the user has just cancelled this window's script dialog
};

// pageUrl: the address of the window's page (the view's top document).
scriptPrintAnswer answerScriptPrint(const printAsker& asker, const std::string& pageUrl,
                                    const scriptPrintHistory& history, bool dialogUp,
                                    double nowSeconds);

// How long, after the user cancelled a script's dialog, a further ask with
// no click is ignored: 2 s for the first three cancels in a row, then
// doubling up to 32 s, as in Chromium.
double scriptPrintQuietSeconds(unsigned cancelledInARow);

void noteScriptPrintAnswered(scriptPrintHistory& history, bool printed, double nowSeconds);

// The report of our script world, "<top 0|1> <clicked 0|1> <origin>".
printAsker readPrintAskerReport(const std::string& report);

// A log line for an answer other than show; empty for show.
std::string scriptPrintRefusalLine(scriptPrintAnswer answer, const printAsker& asker);

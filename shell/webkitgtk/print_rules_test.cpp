/*
 * Drives the print rules through their public functions: frames of other hosts, the growing wait
 * after cancels and its reset on a print, and the refusal log line. Askers are built from report
 * text, so each case also passes through the report parser.
 */
#include "shell/webkitgtk/print_rules.h"

#include <gtest/gtest.h>

namespace {

const std::string page = "https://app.example/reports";

printAsker asker(bool top, bool clicked, const std::string& origin) {
  return readPrintAskerReport(std::string(top ? "1" : "0") + " " + (clicked ? "1" : "0") + " " +
                              origin);
}

TEST(ScriptPrint, a_frame_of_another_host_needs_a_click_in_it) {
  const scriptPrintHistory none;
  struct printCase {
    const char* Label;
    printAsker Asker;
    scriptPrintAnswer Answer;
  };
  // Each case is asked with an empty history, no dialog up and time 100, so only the asker
  // decides. The sub-domain case shows that a frame must match the page's host, not merely end in
  // it.
  const printCase cases[] = {
      {"the page itself", asker(true, false, "https://app.example"), scriptPrintAnswer::show},
      {"a frame of the page's host, another spelling",
       asker(false, false, "https://APP.example:8443"), scriptPrintAnswer::show},
      {"a frame of another host", asker(false, false, "http://ads.test"),
       scriptPrintAnswer::noClickInFrame},
      {"a frame of a sub-domain", asker(false, false, "https://ads.app.example"),
       scriptPrintAnswer::noClickInFrame},
      {"an opaque (sandboxed) frame", asker(false, false, "null"),
       scriptPrintAnswer::noClickInFrame},
      {"a frame of another host, clicked", asker(false, true, "http://ads.test"),
       scriptPrintAnswer::show},
      {"nobody said who asked", printAsker{}, scriptPrintAnswer::unknownAsker},
      {"a report out of shape", readPrintAskerReport("1 yes https://app.example"),
       scriptPrintAnswer::unknownAsker},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(answerScriptPrint(c.Asker, page, none, false, 100), c.Answer);
  }
  // A dialog already up refuses even a clicked ask of the top frame.
  EXPECT_EQ(answerScriptPrint(asker(true, true, "https://app.example"), page, none, true, 100),
            scriptPrintAnswer::dialogUp);
}

TEST(ScriptPrint, asking_again_after_a_cancel_waits_longer_each_time) {
  // The index is cancels minus one: three waits of 2 s, then doubling up to the 32 s cap.
  const double quiet[] = {2, 2, 2, 4, 8, 16, 32, 32, 32};
  for (unsigned cancelled = 1; cancelled <= 9; ++cancelled) {
    EXPECT_EQ(scriptPrintQuietSeconds(cancelled), quiet[cancelled - 1]) << cancelled;
  }
  const printAsker top = asker(true, false, "https://app.example");
  scriptPrintHistory history;
  double now = 1000;
  // Each round asks at exactly the end of the last wait, which shows because the wait compares
  // with a strict less-than. An ask 1.9 s after a cancel falls inside even the shortest wait of 2
  // s.
  for (int round = 0; round < 5; ++round) {
    EXPECT_EQ(answerScriptPrint(top, page, history, false, now), scriptPrintAnswer::show);
    noteScriptPrintAnswered(history, false, now);
    EXPECT_EQ(answerScriptPrint(top, page, history, false, now + 1.9), scriptPrintAnswer::tooSoon);
    // The user's own click is never held back.
    EXPECT_EQ(answerScriptPrint(asker(true, true, top.Origin), page, history, false, now + 1),
              scriptPrintAnswer::show);
    now += scriptPrintQuietSeconds(history.Cancelled);
  }
  EXPECT_EQ(history.Cancelled, 5u);
  // A print resets the count, so the very next ask shows at once.
  noteScriptPrintAnswered(history, true, now);
  EXPECT_EQ(answerScriptPrint(top, page, history, false, now), scriptPrintAnswer::show);
  EXPECT_EQ(history.Cancelled, 0u);
}

TEST(ScriptPrint, the_log_line_shows_the_origin_as_plain_text) {
  // The newline in the origin comes out as a space, so the origin cannot start a log line of its
  // own.
  EXPECT_EQ(scriptPrintRefusalLine(scriptPrintAnswer::noClickInFrame,
                                   asker(false, false, "http://ads.test\nforged line")),
            "ignored a print a page asked for: a frame of another host, with no click in it: "
            "http://ads.test forged line");
  EXPECT_EQ(scriptPrintRefusalLine(scriptPrintAnswer::show, printAsker{}), "");
}

}  // namespace

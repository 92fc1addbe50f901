/*
 * Checks each rule of new_window_rules.h without a display, by case tables or a scripted run of
 * calls; SCOPED_TRACE names the failing case, so one table reports all its misses.
 */
#include "shell/webkitgtk/new_window_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(NewWindowRules, a_link_leaves_for_the_default_browser_unless_it_stays_on_the_server) {
  struct placeCase {
    const char* Label;
    bool LinkClicked;
    const char* TargetHost;
    const char* ServerHost;
    newWindowPlace Expected;
  };
  // Hosts compare by exact string equality, so a sub-domain or a parent domain of the server goes
  // out, and an empty server host matches no link, not even one with an empty host.
  const placeCase cases[] = {
      {"link on the server", true, "127.0.0.1", "127.0.0.1", newWindowPlace::separatePopup},
      {"link to another host", true, "localhost", "127.0.0.1", newWindowPlace::defaultBrowser},
      {"link to a sub-domain", true, "a.example.com", "example.com",
       newWindowPlace::defaultBrowser},
      {"link to a parent domain", true, "example.com", "app.example.com",
       newWindowPlace::defaultBrowser},
      {"mail link (no host)", true, "", "example.com", newWindowPlace::defaultBrowser},
      // Only the shell's own page is shown: no host is the server's.
      {"no server yet", true, "", "", newWindowPlace::defaultBrowser},
      {"no server yet, link with a host", true, "example.com", "", newWindowPlace::defaultBrowser},
      {"window.open to another host", false, "login.example.net", "example.com",
       newWindowPlace::linkedPopup},
      {"window.open without an address", false, "", "example.com", newWindowPlace::linkedPopup},
      {"window.open before any server", false, "example.com", "", newWindowPlace::linkedPopup},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(placeForNewWindow(c.LinkClicked, c.TargetHost, c.ServerHost), c.Expected);
  }
}

TEST(NewWindowRules, only_web_and_mail_addresses_go_to_another_program) {
  for (const char* scheme : {"http", "https", "mailto"}) {
    SCOPED_TRACE(scheme);
    EXPECT_TRUE(mayHandToDefaultProgram(scheme));
  }
  // Schemes compare as given, so "HTTP" is refused and callers must lower-case first, as
  // openInDefaultProgram does; "httpx" shows there is no prefix match.
  for (const char* scheme : {"", "file", "javascript", "data", "blob", "ftp", "ssh", "smb", "steam",
                             "x-scheme", "httpx", "HTTP"}) {
    SCOPED_TRACE(scheme);
    EXPECT_FALSE(mayHandToDefaultProgram(scheme));
  }
}

TEST(NewWindowRules, a_popup_takes_the_asked_size_within_bounds) {
  struct sizeCase {
    const char* Label;
    int Width, Height;
    popupSize Expected;
  };
  // "too small" and "negative" differ: 1 and 30 are positive and rise to the floor of 100, while
  // -5 and -700 count as not asked and take 1024 and 768.
  const sizeCase cases[] = {
      {"asked", 480, 360, {480, 360}},
      {"nothing asked", 0, 0, {1024, 768}},
      {"width only", 500, 0, {500, 768}},
      {"height only", 0, 400, {1024, 400}},
      {"too small", 1, 30, {100, 100}},
      {"the floor itself", 100, 100, {100, 100}},
      {"negative", -5, -700, {1024, 768}},
      // Larger than any screen: the work area caps it afterwards.
      {"huge", 30000, 20000, {30000, 20000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    popupSize size = sizeForPopup(c.Width, c.Height);
    EXPECT_EQ(size.Width, c.Expected.Width);
    EXPECT_EQ(size.Height, c.Expected.Height);
  }
}

TEST(NewWindowRules, one_address_a_second_goes_to_the_default_browser) {
  handOutPacer pacer;
  // The monotonic clock may start anywhere, even at zero.
  EXPECT_TRUE(pacer.mayHandOutAt(0));
  // The first call at 0 passed through HandedOut even though Last also starts at 0; this one is
  // refused since 0 - 0 < 1000000, and 999999 falls one microsecond short.
  EXPECT_FALSE(pacer.mayHandOutAt(0));
  EXPECT_FALSE(pacer.mayHandOutAt(999999));
  EXPECT_TRUE(pacer.mayHandOutAt(1000000));
  // A refused one does not push the next one further out.
  EXPECT_FALSE(pacer.mayHandOutAt(1500000));
  EXPECT_TRUE(pacer.mayHandOutAt(2000000));
}

TEST(NewWindowRules, a_burst_of_refusals_is_one_line_and_a_count) {
  refusalTally tally;
  EXPECT_EQ(tally.endBurst(), 0);  // a summary with nothing refused says nothing
  EXPECT_TRUE(tally.noteRefusal());
  // 88 refusals in one burst: only the first returns true, the 87 after it are counted, and
  // endBurst reports 87 and resets.
  for (int i = 0; i < 87; ++i) EXPECT_FALSE(tally.noteRefusal());
  EXPECT_EQ(tally.endBurst(), 87);
  // The next burst is logged afresh.
  EXPECT_TRUE(tally.noteRefusal());
  // A burst of a single refusal reports zero followers, which logFollowingRefusals takes as
  // nothing to log.
  EXPECT_EQ(tally.endBurst(), 0);
  EXPECT_TRUE(tally.noteRefusal());
}

}  // namespace

/*
 * Drives downloadGate through sequences of admissions, inputs and answers, and checks each verdict
 * and the tickets handed back. Here server stands for the stored server's host and ads for a
 * foreign frame's origin.
 */
#include "shell/webkitgtk/download_gate_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string server = "http://erp.example";
const std::string ads = "http://ads.example";

// Expected origins are lower-cased with the default port dropped. A blob: address gives its
// document's origin; a data: address gives none.
TEST(DownloadGate, the_initiator_is_the_referring_document_else_the_downloads_own_origin) {
  const struct {
    const char* Referer;
    const char* Address;
    const char* Expected;
  } cases[] = {
      {"http://ads.example/frame?x=1", "http://erp.example/files/a", "http://ads.example"},
      {"https://Ads.Example:443/", "http://erp.example/a", "https://ads.example"},
      {"", "http://files.example:8080/a.pdf", "http://files.example:8080"},
      {"", "blob:http://ads.example/0b1c-77", "http://ads.example"},
      {"", "data:application/octet-stream;base64,TVo=", ""},
      {"not an address", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Referer + std::string(" ") + c.Address);
    EXPECT_EQ(downloadInitiator(c.Referer, c.Address), c.Expected);
  }
}

TEST(DownloadGate, a_frame_of_another_host_downloads_only_on_a_click_inside_it) {
  downloadGate gate;
  // Refused every time, and the refusals leave no state behind.
  EXPECT_EQ(gate.admit(ads, false, false, "a"), downloadVerdict::refuseWithoutClick);
  EXPECT_EQ(gate.admit(ads, false, false, "b"), downloadVerdict::refuseWithoutClick);
  // Starts as the first since input, because the refusals above left nothing in StartedSinceInput.
  EXPECT_EQ(gate.admit(ads, false, true, "c"), downloadVerdict::start);
  // The server's own page needs no click for its first.
  EXPECT_EQ(gate.admit(server, true, false, "d"), downloadVerdict::start);
  // Allowing several downloads does not take away the click.
  gate.answer(ads, true);
  // The click rule is checked before answers, so allowing several downloads does not lift it.
  EXPECT_EQ(gate.admit(ads, false, false, "e"), downloadVerdict::refuseWithoutClick);
}

TEST(DownloadGate, a_further_download_with_no_input_between_is_asked_once_per_origin) {
  downloadGate gate;
  EXPECT_EQ(gate.admit(server, true, false, "1"), downloadVerdict::start);
  // clicked is the engine's gesture flag, not noteUserInput. No input was noted since "1", so this
  // one asks even though clicked is true.
  EXPECT_EQ(gate.admit(server, true, true, "2"), downloadVerdict::ask);
  EXPECT_EQ(gate.admit(server, true, false, "3"), downloadVerdict::hold);
  // Each origin counts on its own.
  EXPECT_EQ(gate.admit(ads, false, true, "x"), downloadVerdict::start);
  EXPECT_EQ(gate.admit(ads, false, true, "y"), downloadVerdict::ask);
  // Allow starts what was held, and holds for the run.
  EXPECT_EQ(gate.answer(server, true), (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(gate.admit(server, true, false, "4"), downloadVerdict::start);
  EXPECT_EQ(gate.admit(server, true, false, "5"), downloadVerdict::start);
  // Block cancels what was held, and holds for the run; the first download
  // after the user's own click still starts.
  EXPECT_EQ(gate.answer(ads, false), (std::vector<std::string>{"y"}));
  EXPECT_EQ(gate.admit(ads, false, true, "z"), downloadVerdict::refuseBlocked);
  gate.noteUserInput();
  // The first-since-input check comes before the stored answer, so a blocked origin still starts
  // one download per input.
  EXPECT_EQ(gate.admit(ads, false, true, "after a click"), downloadVerdict::start);
  EXPECT_EQ(gate.admit(ads, false, true, "and another"), downloadVerdict::refuseBlocked);
}

TEST(DownloadGate, input_between_downloads_lets_the_next_one_start) {
  downloadGate gate;
  for (const char* address : {"1", "2", "3"}) {
    EXPECT_EQ(gate.admit(server, true, false, address), downloadVerdict::start);
    gate.noteUserInput();
  }
  // A question gone unanswered drops what it held and is asked again.
  EXPECT_EQ(gate.admit(server, true, false, "4"), downloadVerdict::start);
  EXPECT_EQ(gate.admit(server, true, false, "5"), downloadVerdict::ask);
  EXPECT_EQ(gate.forgetQuestion(server), (std::vector<std::string>{"5"}));
  // A second forget hands back nothing.
  EXPECT_TRUE(gate.forgetQuestion(server).empty());
  // "4" stays in StartedSinceInput and no answer was recorded, so "6" asks anew.
  EXPECT_EQ(gate.admit(server, true, false, "6"), downloadVerdict::ask);
  EXPECT_EQ(gate.answer(server, true), (std::vector<std::string>{"6"}));
}

TEST(DownloadGate, a_page_looping_on_downloads_holds_only_so_many) {
  downloadGate gate;
  gate.admit(server, true, false, "first");
  // The first admission starts. The loop's first call asks and holds, and the other 49 join it, so
  // 50 wait and the next one is refused.
  for (std::size_t i = 0; i < mostHeldDownloads; ++i) gate.admit(server, true, false, "held");
  EXPECT_EQ(gate.admit(server, true, false, "one more"), downloadVerdict::refuseTooMany);
  EXPECT_EQ(gate.answer(server, true).size(), mostHeldDownloads);
}

TEST(DownloadGate, the_question_names_the_origin_in_both_languages) {
  // Chinese text first, then English, separated by a slash.
  EXPECT_EQ(severalDownloadsQuestion(ads),
            "http://ads.example 想要下载多个文件。/ http://ads.example wants to download several "
            "files.");
  EXPECT_EQ(severalDownloadsQuestion(""),
            "此页面想要下载多个文件。/ This page wants to download several files.");
}

}  // namespace

/*
 * Checks the window placement rules against plain work areas, including one of no size, which caps
 * nothing.
 */
#include "shell/webkitgtk/screen_fit_rules.h"

#include <gtest/gtest.h>

namespace {

// Expected X and Y are checked only by the first test.
struct fitCase {
  const char* Label;
  screenBox WorkArea;
  int Width, Height;
  screenBox Expected;
};

TEST(ScreenFit, the_window_is_capped_to_the_work_area_and_centred_on_it) {
  // Worked values: for the odd remainder, 1919 - 1360 = 559 halves down to X 279. The unknown area
  // keeps the size and centres it on 0, where floorHalf(-1360) = -680. The second monitor caps the
  // width to 1280 at X 1920 and centres the height at (1024 - 860) / 2 = 82.
  const fitCase cases[] = {
      {"large screen", {0, 0, 1920, 1080}, 1360, 860, {280, 110, 1360, 860}},
      {"odd remainder", {0, 0, 1919, 1081}, 1360, 860, {279, 110, 1360, 860}},
      {"small screen", {0, 0, 1280, 800}, 1360, 860, {0, 0, 1280, 800}},
      // 1920 x 1080 at scale 2 is 960 x 540 in GTK's pixels.
      {"scale 2", {0, 0, 960, 540}, 1360, 860, {0, 0, 960, 540}},
      {"panel on top", {0, 32, 1920, 1048}, 1360, 860, {280, 126, 1360, 860}},
      {"second monitor", {1920, 0, 1280, 1024}, 1360, 860, {1920, 82, 1280, 860}},
      {"unknown area", {0, 0, 0, 0}, 1360, 860, {-680, -430, 1360, 860}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    screenBox box = fitIntoWorkArea(c.Width, c.Height, c.WorkArea);
    EXPECT_EQ(box.X, c.Expected.X);
    EXPECT_EQ(box.Y, c.Expected.Y);
    EXPECT_EQ(box.Width, c.Expected.Width);
    EXPECT_EQ(box.Height, c.Expected.Height);
  }
}

TEST(ScreenFit, the_minimum_leaves_room_in_the_work_area_for_a_frame_and_panels) {
  // Caps are four fifths with integer division: 960 x 540 gives 768 x 432, and a width of 1024
  // gives 819.
  const fitCase cases[] = {
      {"roomy", {0, 0, 1920, 1080}, 960, 640, {0, 0, 960, 640}},
      {"1280 x 800: four fifths are the minimum itself",
       {0, 0, 1280, 800},
       960,
       640,
       {0, 0, 960, 640}},
      // 1920 x 1080 at scale 2 is 960 x 540 in GTK's pixels.
      {"scale 2", {0, 0, 960, 540}, 960, 640, {0, 0, 768, 432}},
      {"small screen", {0, 0, 1024, 600}, 960, 640, {0, 0, 819, 480}},
      {"unknown area", {0, 0, 0, 0}, 960, 640, {0, 0, 960, 640}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    screenBox box = capMinimumToWorkArea(c.Width, c.Height, c.WorkArea);
    EXPECT_EQ(box.Width, c.Expected.Width);
    EXPECT_EQ(box.Height, c.Expected.Height);
  }
}

}  // namespace

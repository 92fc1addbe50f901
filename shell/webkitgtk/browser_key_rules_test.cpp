/*
 * Checks the window's key and zoom rules as plain values, with no display needed. Tables of key
 * values with their modifiers are run through actionForKey, and each row names the key in its
 * label. The rest walks Chromium's zoom steps in both directions, feeds smooth wheel deltas
 * through one pending total, and checks the find bar's count line at its edges.
 */
#include "shell/webkitgtk/browser_key_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Fields go in the order Control, Shift, Alt, so ctrlAlt is {true, false, true}.
constexpr keyModifiers none{};
constexpr keyModifiers ctrl{true, false, false};
constexpr keyModifiers ctrlShift{true, true, false};
constexpr keyModifiers shift{false, true, false};
constexpr keyModifiers alt{false, false, true};
constexpr keyModifiers ctrlAlt{true, false, true};

// One row of a table: the label shows in a failure message, and the key and modifiers go into
// actionForKey, which must return Expected.
struct keyCase {
  const char* Label;
  unsigned Key;
  keyModifiers Modifiers;
  browserAction Expected;
};

// Letter case does not choose between the two reloads; the Shift modifier does. So 'r' with
// ctrlShift (caps lock) still bypasses the cache, and 'R' with ctrl alone is still a plain reload.
// Adding Shift to Ctrl+W or F11 turns them into none.
TEST(BrowserKeys, each_key_does_what_it_does_in_webview2) {
  const keyCase cases[] = {
      {"F5", 0xffc2, none, browserAction::reload},
      {"Ctrl+R", 'r', ctrl, browserAction::reload},
      {"Reload key", 0x1008ff73, none, browserAction::reload},
      {"Shift+F5", 0xffc2, shift, browserAction::reloadBypassingCache},
      {"Ctrl+F5", 0xffc2, ctrl, browserAction::reloadBypassingCache},
      // With Shift held the letter comes in upper case.
      {"Ctrl+Shift+R", 'R', ctrlShift, browserAction::reloadBypassingCache},
      {"Ctrl+Shift+R, caps lock", 'r', ctrlShift, browserAction::reloadBypassingCache},
      {"Ctrl+R, caps lock", 'R', ctrl, browserAction::reload},
      {"Alt+Left", 0xff51, alt, browserAction::back},
      {"Alt+Right", 0xff53, alt, browserAction::forward},
      {"Back key", 0x1008ff26, none, browserAction::back},
      {"Forward key", 0x1008ff27, none, browserAction::forward},
      {"Ctrl+=", '=', ctrl, browserAction::zoomIn},
      {"Ctrl+plus (Shift+=)", '+', ctrlShift, browserAction::zoomIn},
      {"Ctrl+keypad plus", 0xffab, ctrl, browserAction::zoomIn},
      {"Ctrl+minus", '-', ctrl, browserAction::zoomOut},
      {"Ctrl+underscore (Shift+minus)", '_', ctrlShift, browserAction::zoomOut},
      {"Ctrl+keypad minus", 0xffad, ctrl, browserAction::zoomOut},
      {"Ctrl+0", '0', ctrl, browserAction::zoomReset},
      {"Ctrl+keypad 0", 0xffb0, ctrl, browserAction::zoomReset},
      {"Ctrl+keypad 0, num lock off", 0xff9e, ctrl, browserAction::zoomReset},
      {"Ctrl+P", 'p', ctrl, browserAction::print},
      {"Ctrl+F", 'f', ctrl, browserAction::find},
      {"Ctrl+G", 'g', ctrl, browserAction::findNext},
      {"Ctrl+Shift+G", 'G', ctrlShift, browserAction::findPrevious},
      {"F3", 0xffc0, none, browserAction::findNext},
      {"Shift+F3", 0xffc0, shift, browserAction::findPrevious},
      // The parts of the window, as in Chromium.
      {"F6", 0xffc3, none, browserAction::nextPane},
      {"Shift+F6", 0xffc3, shift, browserAction::previousPane},
      {"F12", 0xffc9, none, browserAction::developerTools},
      {"F11", 0xffc8, none, browserAction::fullScreen},
      {"Ctrl+W", 'w', ctrl, browserAction::closeWindow},
      {"Ctrl+W, caps lock", 'W', ctrl, browserAction::closeWindow},
      {"Ctrl+Shift+W", 'W', ctrlShift, browserAction::none},
      {"Shift+F11", 0xffc8, shift, browserAction::none},
      {"Ctrl+Shift+I", 'I', ctrlShift, browserAction::developerTools},
      {"Ctrl+Shift+J", 'J', ctrlShift, browserAction::developerTools},
      {"Ctrl+Shift+C", 'C', ctrlShift, browserAction::developerTools},
  };
  // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(actionForKey(c.Key, c.Modifiers), c.Expected);
  }
}

// Plain typing, Ctrl editing shortcuts and arrows with any modifiers other than Alt alone must all
// come back as none, so the page keeps them.
TEST(BrowserKeys, the_page_keeps_its_editing_and_typing_keys) {
  const keyCase cases[] = {
      {"r typed", 'r', none, browserAction::none},
      {"R typed", 'R', shift, browserAction::none},
      {"plus typed", '+', shift, browserAction::none},
      {"0 typed", '0', none, browserAction::none},
      {"f typed", 'f', none, browserAction::none},
      {"Ctrl+A", 'a', ctrl, browserAction::none},
      {"Ctrl+C", 'c', ctrl, browserAction::none},
      {"Ctrl+V", 'v', ctrl, browserAction::none},
      {"Ctrl+X", 'x', ctrl, browserAction::none},
      {"Ctrl+Z", 'z', ctrl, browserAction::none},
      {"Ctrl+I (italic in an editor)", 'i', ctrl, browserAction::none},
      {"Ctrl+Shift+P", 'P', ctrlShift, browserAction::none},
      {"Ctrl+Shift+F", 'F', ctrlShift, browserAction::none},
      {"Ctrl+U (no page source here)", 'u', ctrl, browserAction::none},
      {"Left", 0xff51, none, browserAction::none},
      {"Ctrl+Left (word left)", 0xff51, ctrl, browserAction::none},
      {"Shift+Left (select)", 0xff51, shift, browserAction::none},
      {"Ctrl+Alt+Left (switch desktop)", 0xff51, ctrlAlt, browserAction::none},
      {"Alt+R", 'r', alt, browserAction::none},
      {"Ctrl+Alt+R", 'r', ctrlAlt, browserAction::none},
      {"Shift+F12", 0xffc9, shift, browserAction::none},
      {"F4", 0xffc1, none, browserAction::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(actionForKey(c.Key, c.Modifiers), c.Expected);
  }
}

// Only the arrows answer true. F5, Ctrl+R and the Back key map to actions too, but they are
// handled after the page.
TEST(BrowserKeys, only_the_keys_webkit_never_hands_back_are_seen_before_the_page) {
  EXPECT_TRUE(isSeenBeforePage(0xff51));       // Left
  EXPECT_TRUE(isSeenBeforePage(0xff53));       // Right
  EXPECT_FALSE(isSeenBeforePage(0xffc2));      // F5
  EXPECT_FALSE(isSeenBeforePage('r'));         // Ctrl+R
  EXPECT_FALSE(isSeenBeforePage('f'));         // Ctrl+F
  EXPECT_FALSE(isSeenBeforePage(0x1008ff26));  // the Back key
}

// Starts at the lowest step and climbs all 17 steps, then climbs down again. Trying to go past
// either end returns the same level.
TEST(ZoomSteps, zooming_walks_chromiums_steps_and_stops_at_the_ends) {
  const double steps[] = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                          1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};
  double level = 0.25;
  // Starts at index 1, because level already holds steps[0].
  for (std::size_t i = 1; i < std::size(steps); ++i) {
    level = nextZoomIn(level);
    EXPECT_DOUBLE_EQ(level, steps[i]);
  }
  EXPECT_DOUBLE_EQ(nextZoomIn(5.0), 5.0);
  // Here i starts at 16 and is decremented before the body runs, so the first expectation is
  // steps[15] = 4.0, reached from 5.0. The loop stops after checking steps[0].
  for (std::size_t i = std::size(steps) - 1; i-- > 0;) {
    level = nextZoomOut(level);
    EXPECT_DOUBLE_EQ(level, steps[i]);
  }
  EXPECT_DOUBLE_EQ(nextZoomOut(0.25), 0.25);
}

TEST(ZoomSteps, a_level_between_steps_goes_to_the_nearest_step_that_way) {
  EXPECT_DOUBLE_EQ(nextZoomIn(1.05), 1.1);
  EXPECT_DOUBLE_EQ(nextZoomOut(1.05), 1.0);
  // A level a rounding error off a step counts as that step.
  EXPECT_DOUBLE_EQ(nextZoomIn(1.0999999), 1.25);
  EXPECT_DOUBLE_EQ(nextZoomOut(1.1000001), 1.0);
  EXPECT_DOUBLE_EQ(nextZoomIn(0.1), 0.25);
  EXPECT_DOUBLE_EQ(nextZoomOut(9.0), 5.0);
}

TEST(WheelNotches, smooth_deltas_add_up_to_whole_notches) {
  double pending = 0;
  EXPECT_EQ(wheelNotches(pending, 0.4), 0);
  EXPECT_EQ(wheelNotches(pending, 0.4), 0);
  EXPECT_EQ(wheelNotches(pending, 0.4), 1);
  EXPECT_NEAR(pending, 0.2, 1e-9);
  // Turning back starts afresh rather than cancelling the rest.
  EXPECT_EQ(wheelNotches(pending, -1.0), -1);
  EXPECT_EQ(wheelNotches(pending, -2.5), -2);
  EXPECT_EQ(wheelNotches(pending, 0.6), 0);
  EXPECT_NEAR(pending, 0.6, 1e-9);
  // A fling is capped; nonsense is ignored.
  EXPECT_EQ(wheelNotches(pending, 1e12), 20);
  // Reset so that the final check shows NaN and infinity add nothing to pending.
  pending = 0;
  EXPECT_EQ(wheelNotches(pending, std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(wheelNotches(pending, std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(pending, 0);
}

// A count equal to the largest counted (1000) is still shown exactly. Only a count above it, up to
// the largest unsigned value, reads as more than 1000.
TEST(FindBar, the_count_line_names_the_matches_in_both_languages) {
  EXPECT_EQ(matchCountText(0, 1000), "无匹配 / No matches");
  EXPECT_EQ(matchCountText(1, 1000), "1 个匹配 / 1 match");
  EXPECT_EQ(matchCountText(3, 1000), "3 个匹配 / 3 matches");
  EXPECT_EQ(matchCountText(1000, 1000), "1000 个匹配 / 1000 matches");
  EXPECT_EQ(matchCountText(1001, 1000), "超过 1000 个匹配 / More than 1000 matches");
  EXPECT_EQ(matchCountText(4294967295u, 1000), "超过 1000 个匹配 / More than 1000 matches");
}

}  // namespace

/*
 * Turns GTK key presses, given as X keysyms with modifiers, into browser actions, and also steps
 * zoom levels through a fixed table, turns scroll-wheel deltas into whole notches and words a
 * find's match count. actionForKey chooses one of three rule sets: Alt alone, Control, or neither.
 * wheelNotches keeps its fractional remainder in a value the caller owns and passes in on each
 * call.
 */
#include "shell/webkitgtk/browser_key_rules.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "shell/webkitgtk/texts.h"

namespace {

// X keysyms (X11/keysymdef.h, XF86keysym.h).
constexpr unsigned keyF3 = 0xffc0;
constexpr unsigned keyF5 = 0xffc2;
constexpr unsigned keyF6 = 0xffc3;
constexpr unsigned keyF11 = 0xffc8;
constexpr unsigned keyF12 = 0xffc9;
constexpr unsigned keyLeft = 0xff51;
constexpr unsigned keyRight = 0xff53;
constexpr unsigned keyPlus = 0x2b;
constexpr unsigned keyEqual = 0x3d;
constexpr unsigned keyMinus = 0x2d;
constexpr unsigned keyUnderscore = 0x5f;
constexpr unsigned keyZero = 0x30;
constexpr unsigned keyPadAdd = 0xffab;
constexpr unsigned keyPadSubtract = 0xffad;
constexpr unsigned keyPadZero = 0xffb0;
constexpr unsigned keyPadInsert = 0xff9e;  // keypad 0 with Num Lock off
constexpr unsigned keyBrowserBack = 0x1008ff26;
constexpr unsigned keyBrowserForward = 0x1008ff27;
constexpr unsigned keyBrowserReload = 0x1008ff73;

// Kept in ascending order: nextZoomIn scans forward, nextZoomOut scans backward, and each falls
// back to the last or first entry.
constexpr double zoomSteps[] = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};

// A zoom level set elsewhere may sit a rounding error off a step.
constexpr double sameLevel = 0.001;

constexpr double largestRun = 20;

// Letters arrive in upper case while Shift is held.
unsigned lowerLetter(unsigned key) { return key >= 'A' && key <= 'Z' ? key + ('a' - 'A') : key; }

// Letters are compared in lower case, so Ctrl+Shift+R arrives as 'R' and still reaches the 'r'
// case; lowerLetter passes other keysyms through unchanged.
browserAction controlKeyAction(unsigned key, bool shift) {
  switch (lowerLetter(key)) {
    case 'r':
      return shift ? browserAction::reloadBypassingCache : browserAction::reload;
    case 'p':
      return shift ? browserAction::none : browserAction::print;
    case 'f':
      return shift ? browserAction::none : browserAction::find;
    case 'g':
      return shift ? browserAction::findPrevious : browserAction::findNext;
    case 'w':
      return shift ? browserAction::none : browserAction::closeWindow;
    // Developer tools need Shift here; Ctrl+I, Ctrl+J or Ctrl+C alone give none.
    case 'i':
    case 'j':
    case 'c':
      return shift ? browserAction::developerTools : browserAction::none;
    case keyF5:
      return browserAction::reloadBypassingCache;
    case keyPlus:
    case keyEqual:
    case keyPadAdd:
      return browserAction::zoomIn;
    case keyMinus:
    case keyUnderscore:
    case keyPadSubtract:
      return browserAction::zoomOut;
    case keyZero:
    case keyPadZero:
    case keyPadInsert:
      return shift ? browserAction::none : browserAction::zoomReset;
    default:
      return browserAction::none;
  }
}

// Shift turns F5 into a reload that bypasses the cache, turns F3 and F6 into their backward forms,
// and disables F11 and F12.
browserAction plainKeyAction(unsigned key, bool shift) {
  switch (key) {
    case keyF5:
      return shift ? browserAction::reloadBypassingCache : browserAction::reload;
    case keyBrowserReload:
      return browserAction::reload;
    case keyF3:
      return shift ? browserAction::findPrevious : browserAction::findNext;
    case keyF6:
      return shift ? browserAction::previousPane : browserAction::nextPane;
    case keyF11:
      return shift ? browserAction::none : browserAction::fullScreen;
    case keyF12:
      return shift ? browserAction::none : browserAction::developerTools;
    case keyBrowserBack:
      return browserAction::back;
    case keyBrowserForward:
      return browserAction::forward;
    default:
      return browserAction::none;
  }
}

}  // namespace

// Alt is checked first: Alt with Control or Shift gives none, and Alt alone acts only on the left
// and right arrows.
browserAction actionForKey(unsigned keyValue, keyModifiers modifiers) {
  if (modifiers.Alt) {
    if (modifiers.Control || modifiers.Shift) return browserAction::none;
    if (keyValue == keyLeft) return browserAction::back;
    if (keyValue == keyRight) return browserAction::forward;
    return browserAction::none;
  }
  if (modifiers.Control) return controlKeyAction(keyValue, modifiers.Shift);
  return plainKeyAction(keyValue, modifiers.Shift);
}

bool isSeenBeforePage(unsigned keyValue) { return keyValue == keyLeft || keyValue == keyRight; }

// Returns the first step more than sameLevel above current: from 1.0999 the step 1.1 is within
// 0.001 and skipped, giving 1.25; from 5.0 or above the result stays 5.0.
double nextZoomIn(double current) {
  for (double step : zoomSteps) {
    if (step > current + sameLevel) return step;
  }
  return zoomSteps[std::size(zoomSteps) - 1];
}

// From 0.9005 the step 0.9 is skipped and 0.8 is returned; the floor is 0.25.
double nextZoomOut(double current) {
  for (auto step = std::rbegin(zoomSteps); step != std::rend(zoomSteps); ++step) {
    if (*step < current - sameLevel) return *step;
  }
  return zoomSteps[0];
}

// With pending 0.4, a delta of 0.7 returns 1 and leaves 0.1; a delta of -0.7 instead clears
// pending, returns 0 and leaves -0.7. A non-finite delta leaves pending as it was.
int wheelNotches(double& pending, double delta) {
  if (!std::isfinite(delta)) return 0;
  // A turn the other way drops what was left of the last one.
  if ((pending > 0 && delta < 0) || (pending < 0 && delta > 0)) pending = 0;
  pending += delta;
  double whole = std::trunc(pending);
  // The whole part leaves pending before the clamp, so a delta of 35 returns 20 and the other 15
  // notches are dropped, not carried over.
  pending -= whole;
  // A flung wheel may report a long run at once; a few notches are plenty.
  return static_cast<int>(std::clamp(whole, -largestRun, largestRun));
}

// A count equal to largestCounted is still given exactly; only a larger count is worded as more
// than the limit.
std::string matchCountText(unsigned count, unsigned largestCounted) {
  if (count == 0) return texts::noMatches;
  if (count > largestCounted) return texts::moreMatchesThan(largestCounted);
  return texts::matchCount(count);
}

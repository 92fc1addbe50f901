// The browser keys of a window as plain numbers: which key does what, the
// zoom steps and the find bar's count line, so the rules are tested
// without a display. Key values are X keysyms, the values GDK uses.
#pragma once

#include <string>

enum class browserAction {
  none,
  reload,
  reloadBypassingCache,
  back,
  forward,
  zoomIn,
  zoomOut,
  zoomReset,
  print,
  find,
  findNext,
  findPrevious,
  developerTools,
  nextPane,  // the keyboard to the next part of the window: bar, page, notices
  previousPane,
  fullScreen,   // into full screen, or out of it
  closeWindow,  // a popup's: its page is asked first, as for its close box
};

struct keyModifiers {
  bool Control = false;
  bool Shift = false;
  bool Alt = false;
};

// What a key does in the window, as in WebView2's browser keys; none for
// any key the window leaves alone.
browserAction actionForKey(unsigned keyValue, keyModifiers modifiers);

// WebKit never hands the arrow keys back to the window, whether the page
// used them or not; these are seen before the page.
bool isSeenBeforePage(unsigned keyValue);

// Chromium's zoom levels, as factors: 0.25 to 5.
double nextZoomIn(double current);
double nextZoomOut(double current);

// Whole wheel notches in a run of smooth scroll deltas: the part of a notch
// left over waits in pending for the next delta. Positive is towards the
// user (scrolling down), which zooms out.
int wheelNotches(double& pending, double delta);

// The find bar's count line for a number of matches; a count above the
// largest counted shows as more than that.
std::string matchCountText(unsigned count, unsigned largestCounted);

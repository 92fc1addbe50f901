/*
 * Pure rules over plain values, plus two small counters a run keeps: each popup side is clamped on
 * its own, the pacer remembers only the last accepted hand-out, and the tally reports a burst's
 * first refusal and counts the rest until endBurst resets it.
 */
#include "shell/webkitgtk/new_window_rules.h"

namespace {

constexpr int defaultPopupWidth = 1024;
constexpr int defaultPopupHeight = 768;
// Smaller than this a page is unusable; browsers keep the same floor.
constexpr int smallestPopupSide = 100;
constexpr std::int64_t handOutGapMicroseconds = 1000000;

// A side of 0 or less counts as not asked: width 0 gives 1024, 30 rises to 100, 30000 passes.
int sideForPopup(int requested, int fallback) {
  if (requested <= 0) return fallback;
  return requested < smallestPopupSide ? smallestPopupSide : requested;
}

}  // namespace

newWindowPlace placeForNewWindow(bool linkClicked, std::string_view targetHost,
                                 std::string_view serverHost) {
  if (!linkClicked) return newWindowPlace::linkedPopup;
  bool onServer = !serverHost.empty() && targetHost == serverHost;
  return onServer ? newWindowPlace::separatePopup : newWindowPlace::defaultBrowser;
}

bool mayHandToDefaultProgram(std::string_view lowerCaseScheme) {
  return lowerCaseScheme == "http" || lowerCaseScheme == "https" || lowerCaseScheme == "mailto";
}

popupSize sizeForPopup(int requestedWidth, int requestedHeight) {
  popupSize size;
  size.Width = sideForPopup(requestedWidth, defaultPopupWidth);
  size.Height = sideForPopup(requestedHeight, defaultPopupHeight);
  return size;
}

bool handOutPacer::mayHandOutAt(std::int64_t nowMicroseconds) {
  // Only accepted calls move Last: after 1000000, a call at 1500000 is refused.
  if (HandedOut && nowMicroseconds - Last < handOutGapMicroseconds) return false;
  HandedOut = true;
  Last = nowMicroseconds;
  return true;
}

bool refusalTally::noteRefusal() {
  if (InBurst) {
    ++Followers;
    return false;
  }
  InBurst = true;
  return true;
}

int refusalTally::endBurst() {
  int followers = Followers;
  InBurst = false;
  Followers = 0;
  return followers;
}

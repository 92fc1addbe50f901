// Where a new window asked for by a page goes, and how many the program
// keeps open: plain values, so the rules are tested without a display.
#pragma once

#include <cstdint>
#include <string_view>

// At most this many popup windows are open at the same time. A sign-in
// flow needs one or two and an application a few more; each popup is a
// view and a window of its own, so a page opening windows in a loop stops
// here, with the program still answering.
inline constexpr int popupLimit = 12;

enum class newWindowPlace {
  linkedPopup,     // a window of ours that its opener can talk to
  separatePopup,   // a window of ours on its own: no opener, no page functions
  defaultBrowser,  // handed to the user's browser; no window of ours
};

// window.open always gets a linked popup of ours, since a sign-in page on
// another host needs its opener. A link asking for a new window stays in
// the program while it leads to the stored server's host, in a window of
// its own, as a browser opens such a link without an opener.
newWindowPlace placeForNewWindow(bool linkClicked, std::string_view targetHost,
                                 std::string_view serverHost);

// Only web addresses go to the default browser and mail addresses to the
// mail program; any other scheme could start an arbitrary handler.
bool mayHandToDefaultProgram(std::string_view lowerCaseScheme);

struct popupSize {
  int Width = 0;
  int Height = 0;
};

// The size the page asked for (0 where it gave none), within sensible
// bounds; the work area caps it further.
popupSize sizeForPopup(int requestedWidth, int requestedHeight);

// One address to the default browser per second at most, so a script
// clicking links in a loop opens one browser page, not a hundred.
class handOutPacer {
 public:
  bool mayHandOutAt(std::int64_t nowMicroseconds);

 private:
  bool HandedOut = false;
  std::int64_t Last = 0;
};

// Refusals come in bursts (a page opening windows in a loop): the first
// one is logged at once, and those that follow it are counted and logged
// as one line when the burst ends.
class refusalTally {
 public:
  // True for the first refusal of a burst: log it and arrange endBurst().
  bool noteRefusal();
  // How many refusals followed the first one; starts a new burst.
  int endBurst();

 private:
  bool InBurst = false;
  int Followers = 0;
};

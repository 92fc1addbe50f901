#include "shell/webkitgtk/screen_fit_rules.h"

#include <algorithm>

namespace {

int floorHalf(int value) { return value >= 0 ? value / 2 : -((1 - value) / 2); }

// An area of no size (a monitor not yet known) caps nothing.
int capped(int wanted, int available) {
  return available > 0 ? std::min(wanted, available) : wanted;
}

// Four fifths of the area: the window's frame (its title bar at the
// display's scale) and panels the area does not leave out still fit.
int roomLeft(int available) { return available * 4 / 5; }

}  // namespace

screenBox fitIntoWorkArea(int width, int height, const screenBox& workArea) {
  screenBox box;
  box.Width = capped(width, workArea.Width);
  box.Height = capped(height, workArea.Height);
  box.X = workArea.X + floorHalf(workArea.Width - box.Width);
  box.Y = workArea.Y + floorHalf(workArea.Height - box.Height);
  return box;
}

screenBox capMinimumToWorkArea(int minWidth, int minHeight, const screenBox& workArea) {
  screenBox box;
  box.Width = capped(minWidth, roomLeft(workArea.Width));
  box.Height = capped(minHeight, roomLeft(workArea.Height));
  return box;
}

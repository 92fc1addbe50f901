// Where a window goes on a monitor's work area: plain numbers, so the rules
// are tested without a display.
#pragma once

struct screenBox {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

// The wanted size, shrunk to the work area where it is larger, centred on
// the area (floor of the halves).
screenBox fitIntoWorkArea(int width, int height, const screenBox& workArea);

// A minimum size of at most four fifths of the work area, so the window
// with its frame, and any panel, can always be shown whole and maximised.
screenBox capMinimumToWorkArea(int minWidth, int minHeight, const screenBox& workArea);

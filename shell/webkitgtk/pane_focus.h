// The keyboard moved between the parts of the window (pane_focus.cpp).
#pragma once

struct browserWindow;

// Moves the keyboard to the next part of the window, or with backwards the
// one before, round: the find bar while it is open, the
// page, the download notices while any is shown.
void focusNextPane(browserWindow& window, bool backwards);

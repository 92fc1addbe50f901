// Browser gestures the page sees first, as in Chromium: Alt+Left, Alt+Right
// and Ctrl+wheel go to the page, and the window goes back, forward or zooms
// only when the page leaves the event alone (no preventDefault). WebKit
// hands neither back to the window itself (it scrolls with them), so a
// script in a world of its own watches the page's events and says which
// the page left.
#pragma once

#include "shell/webkitgtk/browser_window.h"

enum class pageGesture { back, forward, zoomWheel };

// Watches the page of the window (page_first.cpp).
void watchPageFirst(browserWindow& window);
// The window's view is about to get a gesture the page sees first.
void notePageGesture(browserWindow& window);
// The page took the gesture or left it alone, in which case the window does
// it (browser_keys.cpp).
void pageAnswered(browserWindow& window, pageGesture gesture, bool taken);

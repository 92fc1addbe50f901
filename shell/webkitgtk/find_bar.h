// The find bar in the window's bars (find_bar.cpp).
#pragma once

struct browserWindow;

// The find bar in the window's bars: opens it, or, open,
// selects its text; and finds the next or previous match, opening it first
// while it has nothing to find.
void openFindBar(browserWindow& window);
void findAgain(browserWindow& window, bool backwards);

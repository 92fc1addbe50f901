// New windows a page opens, and links opened in one (new_windows.cpp).
#pragma once

#include <webkit2/webkit2.h>

struct browserWindow;

void attachNewWindows(browserWindow& window);

// A link the user asked to open in a new window, as a clicked target=_blank
// link opens: a popup of ours on its own for the stored
// server's host, the default browser for another.
void openLinkInNewWindow(browserWindow& opener, WebKitURIRequest* request);

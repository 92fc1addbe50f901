// New windows a page opens, and links opened in one (new_windows.cpp).
#pragma once

#include <webkit2/webkit2.h>

#include "shell/webkitgtk/new_window_rules.h"

struct browserWindow;

// What the run keeps of its new windows: how many popups are open, the
// refusals logged, the pace of addresses handed to the default browser.
struct newWindowsRun {
  int OpenPopups = 0;
  refusalTally Refusals;
  handOutPacer DefaultBrowserPacer;
};

void attachNewWindows(browserWindow& window);

// A link the user asked to open in a new window, as a clicked target=_blank
// link opens: a popup of ours on its own for the stored server's host, the
// default browser for another.
void openLinkInNewWindow(browserWindow& opener, WebKitURIRequest* request);

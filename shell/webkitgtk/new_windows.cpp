// New windows asked for by a page: popups of our own, or the default browser.
#include "shell/webkitgtk/browser_window.h"

void attachNewWindows(browserWindow&) {}

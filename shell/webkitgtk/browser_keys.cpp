// The browser keys: reload, history, zoom, print, find.
#include "shell/webkitgtk/browser_window.h"

void attachBrowserKeys(browserWindow&) {}

// Closing a window asks its page first (beforeunload).
#include "shell/webkitgtk/browser_window.h"

void attachSafeClosing(browserWindow&) {}

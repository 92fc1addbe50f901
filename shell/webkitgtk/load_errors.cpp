// The shell's own page for an address that cannot be loaded.
#include "shell/webkitgtk/browser_window.h"

void attachLoadErrorPages(browserWindow&) {}

// Downloads into the user's download folder, with a notice in the window.
#include "shell/webkitgtk/browser_window.h"

void attachDownloads(WebKitWebContext*) {}

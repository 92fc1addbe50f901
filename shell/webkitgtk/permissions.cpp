// Permission requests of pages, asked of the user.
#include "shell/webkitgtk/browser_window.h"

void attachPermissionPrompts(browserWindow&) {}

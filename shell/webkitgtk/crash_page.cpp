// The shell's own page when the web content process ends.
#include "shell/webkitgtk/browser_window.h"

#include "base/log.h"

namespace {

void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  logLine(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
              ? "the web process ended: it exceeded its memory limit"
              : "the web process ended: it crashed");
}

}  // namespace

void attachCrashPage(browserWindow& window) {
  g_signal_connect(window.View, "web-process-terminated", G_CALLBACK(&onWebProcessTerminated),
                   nullptr);
}

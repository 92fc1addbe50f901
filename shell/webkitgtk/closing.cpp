// Closing a window: a page's window.close() closes the popup it runs in.
#include "shell/webkitgtk/browser_window.h"

namespace {

// WebKit asks this only of a window that script may close; like WebView2,
// the main window stays (it closes from its own frame only).
void onCloseRequested(WebKitWebView* view, gpointer) {
  browserWindow* window = browserWindowOfView(view);
  if (window != nullptr && !window->IsMain) gtk_widget_destroy(GTK_WIDGET(window->Window));
}

}  // namespace

void attachSafeClosing(browserWindow& window) {
  g_signal_connect(window.View, "close", G_CALLBACK(&onCloseRequested), nullptr);
}

// The shell's own page when the web content process ends: the window would
// otherwise stay empty. Reload loads the address that was shown, in a new
// web process, which gets the view's user scripts (the page functions and
// the marker) like any other.
#include "shell/webkitgtk/crash_page.h"

#include <string>

#include "base/log.h"
#include "base/random_token.h"
#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/shell_page_actions.h"
#include "shell/webkitgtk/shell_pages.h"

namespace {

void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                            gpointer) {
  logLine(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
              ? "the web process ended: it exceeded its memory limit"
              : "the web process ended: it crashed");
  // Ended on purpose by the program itself: nothing to tell.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  browserWindow* window = browserWindowOfView(view);
  if (window == nullptr) return;
  const char* uri = webkit_web_view_get_uri(view);
  std::string address = uri != nullptr ? uri : "";
  // The setup page has no address of its own; the page functions bring it back.
  bool setupPage = address.empty() || address == shellPageBase;
  crashPage page;
  page.Address = setupPage ? std::string() : address;
  page.MemoryLimit = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT;
  page.Nonce = randomHexToken();
  page.PageKey = shellPageKeyFor(*window);
  page.ReloadSetupPage = setupPage && window->IsMain;
  showShellPage(*window, crashPageHtml(page), address, page.Nonce, nullptr);
}

}  // namespace

void attachCrashPage(browserWindow& window) {
  g_signal_connect(window.View, "web-process-terminated", G_CALLBACK(&onWebProcessTerminated),
                   nullptr);
}

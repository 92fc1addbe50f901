// What the shell's own pages may ask of the host: retry the address, or
// accept a refused certificate for this run. WebKit shows every message
// handler to every page and frame, remote ones too, so a message counts
// only when it carries the nonce of a shell page that is on screen now.

#include "shell/webkitgtk/shell_page_actions.h"

#include <string>

#include "base/log.h"
#include "base/url.h"
#include "bridge/bridge.h"
#include "shell/webkitgtk/browser_run.h"
#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/shell_pages.h"

namespace {

constexpr const char* handlerKey = "corvane-shell-page-handler";

// A page shown for a failed load keeps the failing address as its own, so
// reloading it loads that address again, and history stays as it was.
void loadAgain(WebKitWebView* view, const std::string& address) {
  const char* current = webkit_web_view_get_uri(view);
  if (current != nullptr && address == current) {
    webkit_web_view_reload(view);
  } else {
    webkit_web_view_load_uri(view, address.c_str());
  }
}

void perform(WebKitWebView* view, const shellPageShown& page, shellPageAction action) {
  std::string address = page.Address;
  if (action == shellPageAction::continueAnyway) {
    if (page.Certificate == nullptr) return;
    // The engine keys the exception by the host as it writes it (brackets
    // of IPv6 kept); held in memory, it is gone when the program ends.
    std::string host = comparableHost(address);
    webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view),
                                                      page.Certificate, host.c_str());
    logLine("accepted the refused certificate of " + host + " for this run");
    // Whoever presented that certificate may have written what comes
    // through it: that host's pages lose the page functions for the run,
    // in every window, whichever window let it through.
    browserWindow* window = browserWindowOfView(view);
    if (window != nullptr && window->Run != nullptr && window->Run->PageBridge != nullptr) {
      noteCertificateLetThrough(*window->Run->PageBridge, address);
    }
  }
  loadAgain(view, address);
}

// The window whose shell page on screen has this message's nonce.
bool performForShownPage(const std::string& message) {
  GList* windows = gtk_window_list_toplevels();
  bool done = false;
  for (GList* item = windows; item != nullptr && !done; item = item->next) {
    browserWindow* window = browserWindowOf(GTK_WIDGET(item->data));
    if (window == nullptr || window->View == nullptr) continue;
    if (!window->Page.showsShellPage()) continue;
    const shellPageShown& page = *window->Page.ShellPage;
    shellPageAction action = readShellPageMessage(message, page.Nonce);
    if (action == shellPageAction::none) continue;
    perform(window->View, page, action);
    done = true;
  }
  g_list_free(windows);
  return done;
}

void onShellPageMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  bool done = false;
  if (value != nullptr && jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    done = performForShownPage(text != nullptr ? text : "");
    g_free(text);
  }
  if (!done) logLine("dropped a message for the shell's pages that no shell page on screen sent");
}

}  // namespace

void prepareShellPages(browserWindow& window) {
  WebKitUserContentManager* scripts = webkit_web_view_get_user_content_manager(window.View);
  // Popups may share the main window's manager: one handler for all.
  if (scripts != nullptr && g_object_get_data(G_OBJECT(scripts), handlerKey) == nullptr) {
    g_object_set_data(G_OBJECT(scripts), handlerKey, GINT_TO_POINTER(1));
    std::string signal = std::string("script-message-received::") + shellPageHandlerName;
    g_signal_connect(scripts, signal.c_str(), G_CALLBACK(&onShellPageMessage), nullptr);
    if (!webkit_user_content_manager_register_script_message_handler(scripts,
                                                                     shellPageHandlerName)) {
      logLine("cannot register the message handler of the shell's pages");
    }
  }
}

// The view reports the address as its own; the document is based on the
// shell's own address. Without that base it would be about:blank, which
// WebKit gives the origin of the page whose navigation failed: a popup of
// that page could then read the page's nonce and key.
void showShellPage(browserWindow& window, const std::string& html, const std::string& address,
                   const std::string& nonce, GTlsCertificate* certificate) {
  auto page = std::make_unique<shellPageShown>();
  page->Nonce = nonce;
  page->Address = address.empty() ? std::string(shellPageBase) : address;
  if (certificate != nullptr) page->Certificate = G_TLS_CERTIFICATE(g_object_ref(certificate));
  window.Page.ShellPage = std::move(page);
  webkit_web_view_load_alternate_html(window.View, html.c_str(),
                                      window.Page.ShellPage->Address.c_str(), shellPageBase);
}

// A popup's page never gets one: its document may share its opener's origin.
std::string shellPageKeyFor(const browserWindow& window) {
  pageBridge* bridge = pageBridgeOf(window);
  return bridge != nullptr ? newShellPageKey(*bridge) : std::string();
}

#include "shell/webkitgtk/popup_title.h"

#include <string>

#include "base/url.h"
#include "setup_page/setup_page.h"
#include "shell/webkitgtk/popup_title_rules.h"
#include "shell/webkitgtk/registrable_domain.h"

namespace {

constexpr const char* committedKey = "corvane-committed-address";

// The address of the document on show: taken when its load is committed,
// not while another is only being asked for, so the title never names a
// host whose page is not the one shown.
const char* committedAddress(WebKitWebView* view) {
  auto* address = static_cast<const char*>(g_object_get_data(G_OBJECT(view), committedKey));
  return address != nullptr ? address : "";
}

void showTitle(WebKitWebView* view, GtkWindow* window) {
  const char* title = webkit_web_view_get_title(view);
  const char* address = committedAddress(view);
  std::string domain = registrableDomainOf(comparableHost(address).c_str());
  std::string shown = popupTitle(address, domain, title != nullptr ? title : "", displayName);
  gtk_window_set_title(window, shown.c_str());
}

void onTitleChanged(WebKitWebView* view, GParamSpec*, gpointer window) {
  showTitle(view, GTK_WINDOW(window));
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  g_object_set_data_full(G_OBJECT(view), committedKey, g_strdup(uri != nullptr ? uri : ""),
                         &g_free);
  showTitle(view, GTK_WINDOW(window));
}

}  // namespace

void attachPopupTitle(browserWindow& popup) {
  g_signal_connect(popup.View, "notify::title", G_CALLBACK(&onTitleChanged), popup.Window);
  g_signal_connect(popup.View, "load-changed", G_CALLBACK(&onLoadChanged), popup.Window);
  showTitle(popup.View, popup.Window);
}

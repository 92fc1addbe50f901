#include "shell/webkitgtk/popup_title.h"

#include <string>

#include "base/url.h"
#include "setup_page/setup_page.h"
#include "shell/webkitgtk/popup_title_rules.h"
#include "shell/webkitgtk/registrable_domain.h"

namespace {

// The address of the document on show is the one its load committed, not
// one only being asked for, so the title never names a host whose page is
// not the one shown.
void showTitle(browserWindow& popup) {
  const char* title = webkit_web_view_get_title(popup.View);
  const std::string& address = popup.Page.CommittedAddress;
  std::string domain = registrableDomainOf(comparableHost(address).c_str());
  std::string shown = popupTitle(address, domain, title != nullptr ? title : "", displayName);
  gtk_window_set_title(popup.Window, shown.c_str());
}

void onTitleChanged(WebKitWebView* view, GParamSpec*, gpointer) {
  if (browserWindow* popup = browserWindowOfView(view)) showTitle(*popup);
}

void onLoadChanged(browserWindow& popup, WebKitLoadEvent event) {
  if (event == WEBKIT_LOAD_COMMITTED) showTitle(popup);
}

}  // namespace

void attachPopupTitle(browserWindow& popup) {
  g_signal_connect(popup.View, "notify::title", G_CALLBACK(&onTitleChanged), nullptr);
  followPageLoads(popup, &onLoadChanged);
  showTitle(popup);
}

// New windows asked for by a page: popups of our own, or the default browser.
// Every popup shares the main window's profile and settings; one opened by
// window.open also shares its opener's web process, so window.opener and
// postMessage work both ways.
#include "shell/webkitgtk/new_windows.h"

#include <string>

#include "base/ascii.h"
#include "base/log.h"
#include "base/url.h"
#include "setup_page/setup_page.h"
#include "shell/webkitgtk/browser_run.h"
#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/new_window_rules.h"
#include "shell/webkitgtk/popup_title.h"
#include "shell/webkitgtk/screen_fit.h"

namespace {

constexpr guint refusalSummaryDelayMs = 1000;

gboolean logFollowingRefusals(gpointer run) {
  int followers = static_cast<newWindowsRun*>(run)->Refusals.endBurst();
  if (followers > 0) {
    logLine("refused " + std::to_string(followers) +
            " more new windows: " + std::to_string(popupLimit) + " popups are open");
  }
  return G_SOURCE_REMOVE;
}

void refusePopup(newWindowsRun& run) {
  if (!run.Refusals.noteRefusal()) return;
  logLine("refused a new window: " + std::to_string(popupLimit) + " popups are open");
  g_timeout_add(refusalSummaryDelayMs, &logFollowingRefusals, &run);
}

std::string schemeOf(const char* uri) {
  return uri == nullptr ? std::string() : asciiLower(splitUrl(uri).Scheme);
}

// Only on the user's click: a script cannot start other programs.
void openInDefaultProgram(newWindowsRun& run, const char* uri, bool userGesture) {
  std::string scheme = schemeOf(uri);
  if (!mayHandToDefaultProgram(scheme)) {
    logLine("refused to hand a new window's address to another program: scheme \"" + scheme +
            "\" is not allowed");
    return;
  }
  if (!userGesture) {
    logLine("refused to hand a new window's address to another program: the user did not click");
    return;
  }
  if (!run.DefaultBrowserPacer.mayHandOutAt(g_get_monotonic_time())) {
    logLine("refused to hand a new window's address to another program: one was just handed out");
    return;
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    logLine(std::string("cannot open a new window's address in the default program: ") +
            (error != nullptr ? error->message : "no reason given"));
  }
  g_clear_error(&error);
}

void onPopupDestroyed(GtkWidget*, gpointer run) { --static_cast<newWindowsRun*>(run)->OpenPopups; }

void showPopup(browserWindow& popup, int askedWidth, int askedHeight) {
  popupSize size = sizeForPopup(askedWidth, askedHeight);
  fitWindowToScreen(popup.Window, size.Width, size.Height);
  gtk_widget_show(GTK_WIDGET(popup.View));
  gtk_window_present(popup.Window);
  gtk_widget_grab_focus(GTK_WIDGET(popup.View));
}

// Sized as the page asked (window.open's width and height; WebKit gives
// the opener's size where it asked none), within the work area, centred
// on it: a page does not place windows off screen.
void onPopupReadyToShow(WebKitWebView* view, gpointer) {
  browserWindow* popup = browserWindowOfView(view);
  if (popup == nullptr) return;
  GdkRectangle asked{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &asked);
  showPopup(*popup, asked.width, asked.height);
}

WebKitWebView* asWebView(GObject* made) {
  if (made == nullptr || !WEBKIT_IS_WEB_VIEW(made)) return nullptr;
  return WEBKIT_WEB_VIEW(made);
}

// What of the opener's settings a popup needs: debug on or off, and its
// user agent, marked as a popup's. The other settings each concern sets on
// every window it attaches to; the rest keep the engine's defaults, and no
// deprecated one is touched.
WebKitSettings* popupSettingsLike(WebKitSettings* original) {
  WebKitSettings* copy = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(
      copy, webkit_settings_get_enable_developer_extras(original));
  // A popup's popup is marked already.
  std::string agent = webkit_settings_get_user_agent(original);
  if (!agent.ends_with(popupUserAgentMark)) agent += popupUserAgentMark;
  webkit_settings_set_user_agent(copy, agent.c_str());
  // The mark no quirk can take away (browser_window.h).
  webkit_settings_set_enable_fullscreen(copy, FALSE);
  return copy;
}

// In the opener's web process, so window.opener and postMessage reach it.
// WebKit gives such a view the opener's user content whatever view is
// asked for (a view built outside the configuration it passes on "create"
// ends the program on an assertion), so this popup runs the opener's
// scripts; its marked user agent makes the page functions stand aside.
WebKitWebView* makeLinkedView(WebKitWebView* opener) {
  WebKitSettings* settings = popupSettingsLike(webkit_web_view_get_settings(opener));
  WebKitWebView* view = asWebView(G_OBJECT(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings", settings, nullptr)));
  g_object_unref(settings);
  return view;
}

// The same profile and settings, but a process and an empty script set of
// its own: no channel to the host, no page functions, no opener.
WebKitWebView* makeSeparateView(WebKitWebView* opener) {
  WebKitUserContentManager* noScripts = webkit_user_content_manager_new();
  GObject* made =
      G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                            webkit_web_view_get_context(opener), "user-content-manager", noScripts,
                            "settings", webkit_web_view_get_settings(opener), nullptr));
  g_object_unref(noScripts);
  return asWebView(made);
}

browserWindow* makePopupWindow(browserWindow& opener, WebKitWebView* view) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, displayName);
  GList* icons = gtk_window_get_icon_list(opener.Window);
  gtk_window_set_icon_list(window, icons);
  g_list_free(icons);
  ++opener.Run->NewWindows.OpenPopups;
  g_signal_connect(window, "destroy", G_CALLBACK(&onPopupDestroyed), &opener.Run->NewWindows);

  browserWindow* popup = makeBrowserWindow(*opener.Run, window, view, false, opener.ServerAddress);
  setOpener(*popup, opener.Window);
  attachPopupTitle(*popup);
  attachWindowConcerns(*popup);
  return popup;
}

// WebKit loads the page into the view and asks to show it when it is ready.
GtkWidget* openLinkedPopup(browserWindow& opener) {
  WebKitWebView* view = makeLinkedView(opener.View);
  if (view == nullptr) {
    logLine("cannot make a view for a new window");
    return nullptr;
  }
  makePopupWindow(opener, view);
  g_signal_connect(view, "ready-to-show", G_CALLBACK(&onPopupReadyToShow), nullptr);
  return GTK_WIDGET(view);
}

// A link's page, loaded here; WebKit opens nothing itself.
void openSeparatePopup(browserWindow& opener, WebKitURIRequest* request) {
  WebKitWebView* view = makeSeparateView(opener.View);
  if (view == nullptr) {
    logLine("cannot make a view for a new window");
    return;
  }
  browserWindow* popup = makePopupWindow(opener, view);
  // The opener's size, as WebKit gives a window.open that asks none.
  int width = 0;
  int height = 0;
  gtk_window_get_size(opener.Window, &width, &height);
  showPopup(*popup, width, height);
  webkit_web_view_load_request(view, request);
}

GtkWidget* onCreateRequested(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  browserWindow* opener = browserWindowOfView(view);
  if (opener == nullptr) return nullptr;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  bool linkClicked =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  std::string serverHost = storedServerHost(*opener);
  newWindowPlace place =
      placeForNewWindow(linkClicked, comparableHost(uri != nullptr ? uri : ""), serverHost);
  if (place == newWindowPlace::defaultBrowser) {
    openInDefaultProgram(opener->Run->NewWindows, uri,
                         webkit_navigation_action_is_user_gesture(action) != FALSE);
    return nullptr;
  }
  if (opener->Run->NewWindows.OpenPopups >= popupLimit) {
    refusePopup(opener->Run->NewWindows);
    return nullptr;  // window.open gives null
  }
  if (place == newWindowPlace::separatePopup) {
    openSeparatePopup(*opener, request);
    return nullptr;
  }
  return openLinkedPopup(*opener);
}

}  // namespace

void openLinkInNewWindow(browserWindow& opener, WebKitURIRequest* request) {
  const char* uri = webkit_uri_request_get_uri(request);
  newWindowPlace place =
      placeForNewWindow(true, comparableHost(uri != nullptr ? uri : ""), storedServerHost(opener));
  if (place == newWindowPlace::defaultBrowser) {
    openInDefaultProgram(opener.Run->NewWindows, uri, true);
  } else if (opener.Run->NewWindows.OpenPopups >= popupLimit) {
    refusePopup(opener.Run->NewWindows);
  } else {
    openSeparatePopup(opener, request);
  }
}

void attachNewWindows(browserWindow& window) {
  // As in a browser: window.open opens a window only on the user's click
  // (the default; said here, since sign-in flows depend on it).
  webkit_settings_set_javascript_can_open_windows_automatically(
      webkit_web_view_get_settings(window.View), FALSE);
  g_signal_connect(window.View, "create", G_CALLBACK(&onCreateRequested), nullptr);
}

// What the parts of the Linux window share: a top-level GTK window whose
// page is one WebKit view, with room above the page for a bar (find) and
// over its lower edge for notices (downloads). The main window and every
// popup window are one of these; each concern lives in its own file and
// attaches itself to a window through the functions declared here.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

struct browserWindow {
  GtkWindow* Window = nullptr;
  WebKitWebView* View = nullptr;
  GtkBox* Bars = nullptr;        // above the page, top to bottom
  GtkBox* Notices = nullptr;     // floats over the page's lower right corner
  bool IsMain = false;           // the window of the page functions, not a popup
  // The host of the stored server as the main window was last sent there;
  // empty while only the shell's own pages have been shown.
  std::string* ServerHost = nullptr;
};

// Builds the window's layout around a view that is not yet in any window:
// the bars, the page and the notices. The record belongs to the window and
// is freed with it.
browserWindow* makeBrowserWindow(GtkWindow* window, WebKitWebView* view, bool isMain,
                                 std::string* serverHost);

// The record of a window made by makeBrowserWindow, or nullptr.
browserWindow* browserWindowOf(GtkWidget* anyWidgetInside);
browserWindow* browserWindowOfView(WebKitWebView* view);

// The host of an address, in ASCII lower case; empty when it has none.
std::string hostOfUrl(const char* url);

// The engine's web process sandbox, on the context before its first view;
// ends the run, saying why, when the sandbox cannot be used.
void requireWebSandbox(WebKitWebContext* context);

// Size and position within the work area of the monitor the window is on
// (screen_fit.cpp).
void fitWindowToScreen(GtkWindow* window, int width, int height, bool centre);
// The size hints, with a minimum no larger than the work area.
void applySizeLimits(GtkWindow* window, GdkGeometry limits, int hints);

// Attaches every concern below that belongs to a window, to the main
// window and to each popup alike.
void attachWindowConcerns(browserWindow& window);

// The concerns, each in its own file, attached to every window (main and
// popups) or to the context once.
void attachNewWindows(browserWindow& window);           // new_windows.cpp
void attachDownloads(WebKitWebContext* context);        // downloads.cpp
void attachLoadErrorPages(browserWindow& window);       // load_errors.cpp
void attachCrashPage(browserWindow& window);            // crash_page.cpp
void attachPermissionPrompts(browserWindow& window);    // permissions.cpp
void attachDesktopNotifications(browserWindow& window); // notifications.cpp, by the above
void attachSafeClosing(browserWindow& window);          // closing.cpp
void attachBrowserKeys(browserWindow& window);          // browser_keys.cpp

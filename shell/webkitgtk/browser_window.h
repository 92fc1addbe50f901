// What the parts of the Linux window share: a top-level GTK window whose
// page is one WebKit view, with room above the page for a bar (find) and
// over its lower edge for notices (downloads). The main window and every
// popup window are one of these; each concern lives in its own file and
// attaches itself to a window through the functions declared here.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "base/random_token.h"

struct browserRun;
struct host;

// A page of the shell's own in a view: recorded by showShellPage, on screen
// once its own load commits; any load after that replaces it, and its nonce
// is worth nothing from then on.
struct shellPageShown {
  std::string Nonce;                       // its buttons reach the host only with this
  std::string Address;                     // the address it stands in for, loaded again by "retry"
  GTlsCertificate* Certificate = nullptr;  // a reference: the one "continue" accepts
  bool Committed = false;

  shellPageShown() = default;
  shellPageShown(const shellPageShown&) = delete;
  shellPageShown& operator=(const shellPageShown&) = delete;
  ~shellPageShown() {
    if (Certificate != nullptr) g_object_unref(Certificate);
  }
};

// How far the view's current load has come.
enum class loadStage { none, started, redirected, committed, finished };

// What the window's view shows, as its loads report it: kept by the
// window's one load-changed listener before any concern hears of the load,
// so every concern reads the same account of the page here.
struct viewPage {
  loadStage Load = loadStage::none;
  // Loads started so far: a late answer for an older load must not cover a
  // newer one.
  unsigned LoadsStarted = 0;
  // Loads committed so far: a popup that never showed a document opened
  // only to download.
  unsigned LoadsCommitted = 0;
  // The main frame's address as it committed: what the host itself knows of
  // the document on screen, since the view's address already names a page
  // it has only started to load. Same-document navigations keep the origin,
  // so they need not be followed. Empty before the first commit.
  std::string CommittedAddress;
  // The shell's own page in the view, from showShellPage until a later load
  // replaces it.
  std::unique_ptr<shellPageShown> ShellPage;

  bool showsShellPage() const { return ShellPage != nullptr && ShellPage->Committed; }
};

struct browserWindow {
  GtkWindow* Window = nullptr;
  WebKitWebView* View = nullptr;
  GtkBox* Bars = nullptr;     // above the page, top to bottom
  GtkBox* Notices = nullptr;  // floats over the page's lower right corner
  bool IsMain = false;        // the window of the page functions, not a popup
  // For a popup, the window whose page opened it; weak: cleared when it goes.
  GtkWindow* Opener = nullptr;
  // The address the main window was last sent to, the stored server's;
  // empty while only the shell's own pages have been shown. Shared with
  // the popups, owned by the main window's host.
  std::string* ServerAddress = nullptr;
  // The main window's host, whose bridge gives its shell pages their key;
  // null in popups, whose pages never get one.
  host* PageHost = nullptr;
  // What the run keeps for all its windows; owned by the main window's host.
  browserRun* Run = nullptr;
  viewPage Page;
  // What concerns do when the page's load moves on, after Page is current,
  // in the order they asked (followPageLoads).
  std::vector<void (*)(browserWindow&, WebKitLoadEvent)> LoadFollowers;
};

// Has seen run, with the window's Page already current, each time the
// view's load moves on.
void followPageLoads(browserWindow& window, void (*seen)(browserWindow&, WebKitLoadEvent));

// Builds the window's layout around a view that is not yet in any window:
// the bars, the page and the notices. The record belongs to the window and
// is freed with it.
browserWindow* makeBrowserWindow(browserRun& run, GtkWindow* window, WebKitWebView* view,
                                 bool isMain, std::string* serverAddress);

// The stored server's host in the browser's spelling (comparableHost), as
// the main window was last sent there; empty before that.
std::string storedServerHost(const browserWindow& window);

// The record of a window made by makeBrowserWindow, or nullptr.
browserWindow* browserWindowOf(GtkWidget* anyWidgetInside);
browserWindow* browserWindowOfView(WebKitWebView* view);

// The address every page the shell shows itself is based on. Its scheme is
// registered as one whose pages no other page may reach (no access), so
// such a document has an origin of its own, whichever page's navigation it
// stands in for: no page can read it, script it or rewrite it.
inline constexpr const char* shellPageBase = "corvane-shell://page/";
inline constexpr const char* shellPageScheme = "corvane-shell";

// Records the window whose page opened a popup; the record forgets it when
// that window goes.
void setOpener(browserWindow& popup, GtkWindow* opener);

// Ends the user agent of every popup that shares the main window's web
// process. WebKit runs the main view's user scripts in such a popup too,
// whatever script set the popup's view is given, and one opened with
// "noopener" has no opener to tell it by: the page functions stand aside
// where the user agent ends with this. The engine's site quirks replace the
// whole user agent for some hosts, so such a popup also has full screen off
// (document.fullscreenEnabled false from its first line on, which neither a
// page nor a quirk turns on), and the scripts stand aside there too.
inline constexpr const char* popupUserAgentMark = " CorvanePopup";

// The name a screen reader reads for a control, where its visible text is
// not one (an icon, a sign) or says less than the control does.
void nameForScreenReaders(GtkWidget* widget, const std::string& name);

// The engine's web process sandbox: tried beside the toolkit's and the
// view's set-up, and required before the engine starts any process or any
// window shows, ending the run and saying why when it cannot be used;
// switched on for the context before its first view.
std::future<std::string> startSandboxTrial();
void requireWebSandbox(std::future<std::string>& trial);
void enableWebSandbox(WebKitWebContext* context);

// The size, capped to the work area of the monitor the window is on, and
// the window centred on that area (screen_fit.cpp).
void fitWindowToScreen(GtkWindow* window, int width, int height);
// The size hints, with a minimum no larger than the work area.
void applySizeLimits(GtkWindow* window, GdkGeometry limits, int hints);

// Attaches every concern below that belongs to a window, to the main
// window and to each popup alike.
void attachWindowConcerns(browserWindow& window);

// The concerns, each in its own file, attached to every window (main and
// popups) or to the context once.
void attachNewWindows(browserWindow& window);      // new_windows.cpp
void attachLoadErrorPages(browserWindow& window);  // load_errors.cpp
void attachCrashPage(browserWindow& window);       // crash_page.cpp
void attachSafeClosing(browserWindow& window);     // closing.cpp
void attachBrowserKeys(browserWindow& window);     // browser_keys.cpp
void attachFileChooser(browserWindow& window);     // file_chooser.cpp
void attachSignIn(browserWindow& window);          // sign_in_dialog.cpp
void attachLinkClicks(browserWindow& window);      // link_clicks.cpp

// A link the user asked to open in a new window, as a clicked target=_blank
// link opens (new_windows.cpp): a popup of ours on its own for the stored
// server's host, the default browser for another.
void openLinkInNewWindow(browserWindow& opener, WebKitURIRequest* request);

// The find bar in the window's bars (find_bar.cpp): opens it, or, open,
// selects its text; and finds the next or previous match, opening it first
// while it has nothing to find.
void openFindBar(browserWindow& window);
void findAgain(browserWindow& window, bool backwards);

// Moves the keyboard to the next part of the window, or with backwards the
// one before, round (pane_focus.cpp): the find bar while it is open, the
// page, the download notices while any is shown.
void focusNextPane(browserWindow& window, bool backwards);

// The shell's own pages in a window's view (shell_page_actions.cpp). A page
// is shown in place of the document for address; its buttons reach the host
// only with the nonce the page was made with (randomHexToken), and only while
// it is on screen.
// The certificate, when given, is the one its continue button accepts.
void prepareShellPages(browserWindow& window);
// The key to the page functions for a shell page about to be shown in the
// window (bridge/sender.h): fresh in the main window, empty in a popup.
std::string shellPageKeyFor(const browserWindow& window);
void showShellPage(browserWindow& window, const std::string& html, const std::string& address,
                   const std::string& nonce, GTlsCertificate* certificate);

// Later starts of the program, handed over to this run, reach its main
// window and its page functions (single_instance.cpp).
void answerLaterStarts(host& pageHost, GtkWindow* mainWindow);

// Whether the server at host and port answers plain HTTP (plain_http_probe.cpp);
// done runs once, on the UI thread, within a few seconds.
void probePlainHttp(const std::string& host, int port, std::function<void(bool)> done);

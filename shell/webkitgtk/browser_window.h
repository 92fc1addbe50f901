// What the parts of the Linux window share: a top-level GTK window whose
// page is one WebKit view, with room above the page for a bar (find) and
// over its lower edge for notices (downloads). The main window and every
// popup window are one of these. This is the window's record, what the
// concerns read of it, and how it is made and found; each concern lives in
// its own file, with its entry points in a header of its own.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/webkitgtk/closing.h"
#include "shell/webkitgtk/print_rules.h"
#include "shell/webkitgtk/sign_in_dialog.h"

struct browserRun;
struct pageBridge;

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

// The address of each recent navigation of a view and whether the user's
// click or key started it, newest last.
using recentNavigations = std::deque<std::pair<std::string, bool>>;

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
  // What the run keeps for all its windows; owned by the main window's host.
  browserRun* Run = nullptr;
  viewPage Page;
  // The plain values concerns keep for the window.
  int ZoomNotchesWaiting = 0;        // Ctrl+wheel notches until the page answers (browser_keys.cpp)
  double WheelDeltaLeft = 0;         // smooth wheel deltas not a notch yet (browser_keys.cpp)
  gint64 LastPageGesture = 0;        // when the page was last handed a gesture (page_first.cpp)
  GtkWidget* FileChooser = nullptr;  // the window's file chooser while it is up (file_chooser.cpp)
  GtkWidget* FindBar = nullptr;      // in Bars once first opened (find_bar.cpp)
  GtkWidget* PrintDialog = nullptr;  // the window's print dialog while it is up (printing.cpp)
  scriptPrintHistory PrintHistory;   // how its page's asks to print went (printing.cpp)
  recentNavigations RecentNavigations;    // whether the user started each (download_gate.cpp)
  std::unique_ptr<closingState> Closing;  // how its close stands (closing.cpp)
  std::unique_ptr<signInQueue> SignIn;  // its sign-in questions, once one came (sign_in_dialog.cpp)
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

// The page bridge whose functions the window's pages reach: the run's, in
// the main window; null in a popup, whose pages never get them.
pageBridge* pageBridgeOf(const browserWindow& window);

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

// Attaches every concern that belongs to a window, each declared in its own
// header, to the main window and to each popup alike.
void attachWindowConcerns(browserWindow& window);

// The seam between the start-up sequence and a platform's host window: what
// start-up asks of a window with an embedded browser. What the page bridge
// asks of it is bridge/page_host.h. Implemented by shell/webview2/ (Win32 +
// WebView2) and by shell/webkitgtk/ (GTK + WebKitGTK).
#pragma once

#include <memory>
#include <string>

// The one size a caller sets: the least the user may shrink the window to.
enum class sizeHint { minimum };

struct hostSettings {
  std::string Title;  // window title, the display name
  int Width = 0;      // outer size in physical pixels
  int Height = 0;
  std::string ProfileFolder;  // the browser's user data folder
  // The address the first navigation will ask for, when it is known before
  // the window exists; empty otherwise. A host may start reaching it (name
  // lookup, the engine's network process) while the rest is set up.
  std::string FirstAddress;
  // False while the administrator locks the server: the host offers no way
  // back to the setup page.
  bool OffersChangeServer = true;
};

// The page bridge (bridge/bridge.h).
struct pageBridge;

struct host {
  virtual ~host() = default;

  // Records the minimum outer size, neither moving nor resizing the window.
  virtual void setSize(int width, int height, sizeHint hint) = 0;
  // Returns at once; the outcome is not reported.
  virtual void navigate(const std::string& url) = 0;
  // Shows the window where it is not on screen yet, then runs the message
  // loop until the window is gone.
  virtual void run() = 0;
  // Posts a close to the window and returns at once.
  virtual void destroy() = 0;
};

// Creates the window and its browser, working with the bridge from the
// start (connectHost): the window hands it what its pages send, drains its
// queue and asks it for the ways back to the setup page it offers. The
// bridge outlives the window. nullptr when the browser cannot be created
// (the window made on the way stays on screen).
std::unique_ptr<host> createHost(const hostSettings& settings, pageBridge& bridge);

// What the command line asks of this run.
struct startOptions {
  bool ChangeServer = false;  // open on the setup page with the stored address, not the address
  std::string Usage;          // not empty: arguments this host does not take; say it and end
};

// The Windows program reads no arguments; the Linux one takes --change-server
// (its desktop entry's action) and nothing else.
startOptions readStartOptions(int argc, const char* const* argv);

// Whether a run of the program already going in this user session, on the
// same browser profile, took this start over (its window to the front, on
// the setup page where the options ask for it); this run then ends with
// status 0. The Windows host never does: each start has its own window,
// and WebView2 runs one browser for all of them.
bool handedToRunningProgram(const startOptions& options, const std::string& profileFolder);

// "windows" or "linux": what QVDesktop.platform says on this host.
const char* hostPlatformName();

// A modal message box with an OK button and the information icon, no owner.
void messageBox(const std::string& caption, const std::string& text);

// What the start-up tells the user in a message box when createHost found no
// browser to show; empty where the host has nothing to say beyond its log.
std::string missingBrowserText();

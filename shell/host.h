// The seam between the portable core and a platform's host window: what the
// start-up sequence and the page bridge ask of a window with an embedded
// browser. Implemented by shell/webview2/ (Win32 + WebView2), by
// shell/webkitgtk/ (GTK + WebKitGTK) and by the fake host of the tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bridge/bridge_state.h"

// The one size a caller sets: the least the user may shrink the window to.
enum class sizeHint { minimum };

struct hostSettings {
  std::string Title;  // window title, the display name
  int Width = 0;      // outer size in physical pixels
  int Height = 0;
  bool AutoFocus = true;      // focus moves into the page whenever the window is activated
  bool Debug = false;         // false: no context menus, no developer tools
  std::string ProfileFolder;  // the browser's user data folder
  // The address the first navigation will ask for, when it is known before
  // the window exists; empty otherwise. A host may start reaching it (name
  // lookup, the engine's network process) while the rest is set up.
  std::string FirstAddress;
  // False while the administrator locks the server: the host offers no way
  // back to the setup page.
  bool OffersChangeServer = true;
};

// One message a document posted through the browser's web-message channel.
struct webMessage {
  std::optional<std::string> Text;  // no text when the message was not a string
  // The address of the top-level document that sent it, as the host knows
  // it: the runtime's report (WebView2), the committed address (WebKitGTK).
  std::string SourceUrl;
  // What the sending document says of itself, where the channel tells it;
  // it can only narrow who may call, never widen it.
  std::optional<std::string> ReportedUrl;
  // The host's name for the top-level document that sent it (see
  // host::currentDocument).
  std::string Document;
};

struct host {
  virtual ~host() = default;

  // Records the minimum outer size, neither moving nor resizing the window.
  virtual void setSize(int width, int height, sizeHint hint) = 0;
  // Each returns at once; outcomes are not reported.
  virtual void navigate(const std::string& url) = 0;
  virtual void showPageText(const std::string& html) = 0;
  // Runs in every new top-level document before its own script, in the order added.
  virtual void addDocumentCreationScript(const std::string& script) = 0;
  // The host's name for the top-level document on screen now: a new name
  // with each new document, the same through navigations within it.
  virtual std::string currentDocument() = 0;
  // Runs in the current top-level document, named by the caller; where the
  // engine may have replaced it since, it runs nowhere. The outcome is not
  // examined.
  virtual void runScript(const std::string& script, const std::string& document) = 0;
  // Posts a string web message to the current document, named as for
  // runScript (no text: nothing or an empty message, as the engine allows).
  virtual void postWebMessage(const std::optional<std::string>& text,
                              const std::string& document) = 0;
  // Asks the UI thread to drain the dispatch queue (the thread message 0x8000
  // on Windows). Callable from any thread.
  virtual void wakeUiThread() = 0;
  // Shows the window where it is not on screen yet, then runs the message
  // loop until the window is gone.
  virtual void run() = 0;
  // Posts a close to the window and returns at once.
  virtual void destroy() = 0;

  // The page function table and the dispatch queue, under one lock.
  bridgeState Bridge;
};

// Creates the window and its browser; nullptr when the browser cannot be
// created (the window made on the way stays on screen).
std::unique_ptr<host> createHost(const hostSettings& settings);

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

// Implemented by the bridge; the hosts call them on the UI thread.
// Hands a received web message to the bridge (the whole call handling).
void handleWebMessage(host& window, const webMessage& message);
// Runs every action queued so far, in order (on the 0x8000 message).
void drainQueue(host& window);
// Appends an action and wakes the UI thread; callable from any thread.
void queueAction(host& window, std::function<void()> action);
// At the end of the run: logs the echoes and replies dropped since the last
// count, for documents that had gone.
void logDroppedForGoneDocuments(host& window);
// The host found that an echo or a reply came after its document had gone.
void countDroppedForGoneDocument(host& window, const std::string& document);

// What a host window does for the page bridge, and what it hands the bridge:
// the one way between bridge/ and a host. Implemented by the hosts of
// shell/webview2/ and shell/webkitgtk/ and by the fake host of the tests.
#pragma once

#include <optional>
#include <string>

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
  // pageHost::currentDocument).
  std::string Document;
};

struct pageHost {
  virtual ~pageHost() = default;

  // Each returns at once; outcomes are not reported.
  virtual void navigate(const std::string& url) = 0;
  virtual void showPageText(const std::string& html) = 0;
  // Runs in every new top-level document before its own script, in the order added.
  virtual void addDocumentCreationScript(const std::string& script) = 0;
  // A JavaScript expression, true in a document of a popup window where the
  // engine runs the document-creation scripts there too; empty where it
  // never does. The bridge keeps its scripts out of such documents.
  virtual std::string popupDocumentTest() = 0;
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
};

// Which top-level document is on screen, from the main frame's navigation
// events, so that the echo and the reply of a message go only to the
// document that sent it (the bridge decides). A script run once a
// navigation has started goes to the document it brings, so from then until
// that document's content starts loading the one still on screen takes
// neither; a navigation that brings no document (a download, a failure
// without an error page, a cancel) gives the screen back to it. Messages
// that the runtime delivers after the next document's content began to
// load count as that document's: the runtime tells no more.
#include <string>

#include "shell/webview2/webview2_navigation.h"
#include "shell/webview2/windows_host.h"

using namespace webview2;

// On every new browser: its documents are named apart from the last one's.
HRESULT windowsHost::watchDocuments() {
  ++Documents.Browser;
  Documents.ShownNavigation = 0;
  Documents.StartingNavigation.reset();
  ICoreWebView2* view = Browser.WebView.get();
  HRESULT result = Documents.StartingEvents.start(view, makeNavigationStartingHandler(this));
  if (SUCCEEDED(result))
    result = Documents.LoadingEvents.start(view, makeContentLoadingHandler(this));
  if (SUCCEEDED(result))
    result = Documents.CompletedEvents.start(view, makeNavigationCompletedHandler(this));
  return result;
}

// A redirect starts again under the same id.
void windowsHost::navigationStarting(std::uint64_t navigation) {
  Documents.StartingNavigation = navigation;
}

void windowsHost::contentLoading(std::uint64_t navigation) {
  Documents.ShownNavigation = navigation;
  Documents.StartingNavigation.reset();
}

void windowsHost::navigationCompleted(std::uint64_t navigation) {
  if (Documents.StartingNavigation == navigation) Documents.StartingNavigation.reset();
}

std::string windowsHost::shownDocument() const {
  return "document " + std::to_string(Documents.Browser) + "." +
         std::to_string(Documents.ShownNavigation);
}

std::string windowsHost::currentDocument() {
  if (Documents.StartingNavigation)
    return "navigation " + std::to_string(Documents.Browser) + "." +
           std::to_string(*Documents.StartingNavigation);
  return shownDocument();
}

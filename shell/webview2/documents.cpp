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

#include "shell/webview2/failures.h"
#include "shell/webview2/webview2_navigation.h"
#include "shell/webview2/windows_host.h"

using namespace webview2;

void windowsHost::watchDocuments() {
  EventRegistrationToken token{};
  NavigationStartingHandler = makeNavigationStartingHandler(this);
  HRESULT result =
      WebView->lpVtbl->add_NavigationStarting(WebView, NavigationStartingHandler, &token);
  if (FAILED(result)) failSetUp("Subscribing to navigations failed with ", result);
  NavigationStartingToken = token;
  ContentLoadingHandler = makeContentLoadingHandler(this);
  result = WebView->lpVtbl->add_ContentLoading(WebView, ContentLoadingHandler, &token);
  if (FAILED(result)) failSetUp("Subscribing to navigations failed with ", result);
  ContentLoadingToken = token;
  NavigationCompletedHandler = makeNavigationCompletedHandler(this);
  result = WebView->lpVtbl->add_NavigationCompleted(WebView, NavigationCompletedHandler, &token);
  if (FAILED(result)) failSetUp("Subscribing to navigations failed with ", result);
  NavigationCompletedToken = token;
}

// A redirect starts again under the same id.
void windowsHost::navigationStarting(std::uint64_t navigation) { StartingNavigation = navigation; }

void windowsHost::contentLoading(std::uint64_t navigation) {
  ShownNavigation = navigation;
  StartingNavigation.reset();
}

void windowsHost::navigationCompleted(std::uint64_t navigation) {
  if (StartingNavigation == navigation) StartingNavigation.reset();
}

std::string windowsHost::shownDocument() const {
  return "document " + std::to_string(ShownNavigation);
}

std::string windowsHost::currentDocument() {
  if (StartingNavigation) return "navigation " + std::to_string(*StartingNavigation);
  return shownDocument();
}

void windowsHost::stopWatchingDocuments() {
  detachCallback(NavigationStartingHandler);
  detachCallback(ContentLoadingHandler);
  detachCallback(NavigationCompletedHandler);
  if (WebView == nullptr) return;
  if (NavigationStartingToken) {
    WebView->lpVtbl->remove_NavigationStarting(WebView, *NavigationStartingToken);
  }
  if (ContentLoadingToken) WebView->lpVtbl->remove_ContentLoading(WebView, *ContentLoadingToken);
  if (NavigationCompletedToken) {
    WebView->lpVtbl->remove_NavigationCompleted(WebView, *NavigationCompletedToken);
  }
  NavigationStartingToken.reset();
  ContentLoadingToken.reset();
  NavigationCompletedToken.reset();
}

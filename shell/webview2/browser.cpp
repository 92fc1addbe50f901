// The browser's lifetime in the host's window: the environment and the
// controller created, each concern's events subscribed, the settings
// applied, the browser fitted to the window; created again, with the same
// profile and the same scripts, after its process exited; and all of it let
// go at teardown.
#include <windows.h>

#include <optional>
#include <string>

#include "base/log.h"
#include "bridge/scripts.h"
#include "platform/wide_text.h"
#include "shell/webview2/failures.h"
#include "shell/webview2/loader.h"
#include "shell/webview2/windows_host.h"

using namespace webview2;

browserStart windowsHost::createBrowser(const std::string& profileFolder) {
  ProfileFolder = toWide(profileFolder).value_or(std::wstring());
  if (!startBrowser()) return browserStart::unavailable;
  if (!waitForBrowser()) return browserStart::closed;
  // The wait is a loop of ours: a queue wake it took went to no one.
  wakeAgainIfQueued();
  addDocumentCreationScript(channelScript());
  return browserStart::ready;
}

// Asks the runtime for an environment on the profile folder, with no
// browser folder and no options, the same each time. False, logged, when
// the runtime cannot be reached.
bool windowsHost::startBrowser() {
  Browser.EnvironmentHandler = makeEnvironmentHandler(this);
  environmentStart start = startEnvironment(ProfileFolder.empty() ? nullptr : ProfileFolder.c_str(),
                                            Browser.EnvironmentHandler.get());
  if (!start.LoaderError.empty()) {
    logLine("Error calling Webview2Loader: " + start.LoaderError);
    return false;
  }
  if (start.Result != 0) {  // a missing runtime ends here
    logLine("Result: " + hex8(start.Result));
    return false;
  }
  return true;
}

// The window works while the browser is prepared: moving, sizing and
// closing are handled by the window procedure meanwhile. False when the
// window was closed first.
bool windowsHost::waitForBrowser() {
  MSG message;
  while (!BrowserReady.load()) {
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) return false;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

// At start-up a failure ends the run; for a browser made again after its
// process exited, it ends the attempts instead, and the window stays.
void windowsHost::setUpFailed(const std::string& what, HRESULT code) {
  if (!Failures.Starting) failSetUp(what, code);
  restartFailed(what + hex8(code));
}

void windowsHost::environmentCreated(HRESULT result, ICoreWebView2Environment* environment) {
  if (SUCCEEDED(result) && environment == nullptr) result = E_POINTER;
  if (FAILED(result)) return setUpFailed("Creating environment failed with ", result);
  Browser.Environment = comPtr<ICoreWebView2Environment>::share(environment);
  Browser.ControllerHandler = makeControllerHandler(this);
  HRESULT started = environment->lpVtbl->CreateCoreWebView2Controller(
      environment, Window, Browser.ControllerHandler.get());
  if (FAILED(started)) setUpFailed("Creating controller failed with ", started);
}

void windowsHost::controllerCreated(HRESULT result, ICoreWebView2Controller* controller) {
  if (SUCCEEDED(result) && controller == nullptr) result = E_POINTER;
  if (FAILED(result)) return setUpFailed("Creating controller failed with ", result);
  takeController(controller);
}

void windowsHost::takeController(ICoreWebView2Controller* controller) {
  Browser.Controller = comPtr<ICoreWebView2Controller>::share(controller);
  HRESULT result = controller->lpVtbl->get_CoreWebView2(controller, Browser.WebView.receive());
  if (SUCCEEDED(result) && !Browser.WebView) result = E_POINTER;
  if (FAILED(result)) return setUpFailed("Creating controller failed with ", result);
  Browser.Exited = false;
  // Subscribed before anything is loaded, so no page message is missed.
  result = subscribeToMessages();
  if (FAILED(result)) return setUpFailed("Subscribing to web messages failed with ", result);
  result = subscribeToPermissions();
  if (FAILED(result)) return setUpFailed("Subscribing to permission requests failed with ", result);
  result = subscribeToProcessFailures();
  if (FAILED(result)) return setUpFailed("Subscribing to process failures failed with ", result);
  result = subscribeToCloseRequests();
  if (FAILED(result)) return setUpFailed("Subscribing to close requests failed with ", result);
  result = subscribeToFullScreen();
  if (FAILED(result)) return setUpFailed("Subscribing to full screen changes failed with ", result);
  result = watchDocuments();
  if (FAILED(result)) return setUpFailed("Subscribing to navigations failed with ", result);
  watchCertificateErrors();
  if (Failures.Starting) return browserReadyAgain();
  BrowserReady.store(true);
  if (FocusOnReady) focusPage();
}

// A browser made after its process exited gets what the first one got at
// start-up: its size, settings and scripts, then the page the window showed.
void windowsHost::browserReadyAgain() {
  Failures.Starting = false;
  fitBrowser();
  if (Minimised) showBrowser(false);
  if (std::optional<std::string> failed = turnOffMenusAndDevTools()) return restartFailed(*failed);
  registerScriptsAgain();
  if (Page) showPage(*Page);
  if (GetActiveWindow() == Window) focusPage();
}

// Each concern lets go of its handler before it removes it; then the
// browser objects go, the controller closed first unless its process is
// gone (the runtime closed it then).
void windowsHost::closeBrowser() {
  Browser.EnvironmentHandler.reset();
  Browser.ControllerHandler.reset();
  Messages.Subscription.end();
  Permissions.Subscription.end();
  Failures.Subscription.end();
  Closing.Subscription.end();
  Closing.Answer.reset();
  FullScreen.Subscription.end();
  Certificates.Subscription.end();
  Documents.stop();
  Scripts.Handler.reset();
  Scripts.Pending = 0;
  Scripts.PageHeld = false;
  Browser.WebView.reset();
  if (Browser.Controller && !Browser.Exited)
    Browser.Controller.get()->lpVtbl->Close(Browser.Controller.get());
  Browser.Controller.reset();
  Browser.Environment.reset();
}

void windowsHost::fitBrowser() {
  if (!Browser.Controller || Browser.Exited) return;
  RECT bounds{};
  GetClientRect(Window, &bounds);
  // A refused size keeps the previous bounds; there is nobody to tell.
  Browser.Controller.get()->lpVtbl->put_Bounds(Browser.Controller.get(), bounds);
}

void windowsHost::notifyMoved() {
  if (Browser.Controller && !Browser.Exited)
    Browser.Controller.get()->lpVtbl->NotifyParentWindowPositionChanged(Browser.Controller.get());
}

void windowsHost::focusPage() {
  if (!Browser.Controller) {
    FocusOnReady = true;
    return;
  }
  if (Browser.Exited) return;
  Browser.Controller.get()->lpVtbl->MoveFocus(Browser.Controller.get(),
                                              COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

// A hidden browser stops rendering; the window does not tell it that it is
// minimised, so the host does.
void windowsHost::showBrowser(bool visible) {
  if (Browser.Controller && !Browser.Exited)
    Browser.Controller.get()->lpVtbl->put_IsVisible(Browser.Controller.get(),
                                                    visible ? TRUE : FALSE);
}

// No browser context menus and no developer tools, ever. The log line of
// what failed; nothing when both settings took.
std::optional<std::string> windowsHost::turnOffMenusAndDevTools() {
  ICoreWebView2* view = Browser.WebView.get();
  comPtr<ICoreWebView2Settings> held;
  HRESULT result = view->lpVtbl->get_Settings(view, held.receive());
  if (SUCCEEDED(result) && !held) result = E_POINTER;
  if (FAILED(result)) return "Reading the browser settings failed with " + hex8(result);
  ICoreWebView2Settings* settings = held.get();
  result = settings->lpVtbl->put_AreDefaultContextMenusEnabled(settings, FALSE);
  if (FAILED(result)) return "Changing AreDefaultContextMenusEnabled failed with " + hex8(result);
  result = settings->lpVtbl->put_AreDevToolsEnabled(settings, FALSE);
  if (FAILED(result)) return "Changing AreDevToolsEnabled failed with " + hex8(result);
  return std::nullopt;
}

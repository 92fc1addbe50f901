// The browser's lifetime in the host's window: the environment and the
// controller created, the page's events subscribed, the settings applied,
// the browser fitted to the window, and all of it let go at teardown.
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
  std::optional<std::wstring> userDataFolder = toWide(profileFolder);
  EnvironmentHandler = makeEnvironmentHandler(this);
  environmentStart start =
      startEnvironment(userDataFolder ? userDataFolder->c_str() : nullptr, EnvironmentHandler);
  if (!start.LoaderError.empty()) {
    logLine("Error calling Webview2Loader: " + start.LoaderError);
    return browserStart::unavailable;
  }
  if (start.Result != 0) {  // a missing runtime ends here
    logLine("Result: " + hex8(start.Result));
    return browserStart::unavailable;
  }
  if (!waitForBrowser()) return browserStart::closed;
  // The wait is a loop of ours: a queue wake it took went to no one.
  wakeAgainIfQueued();
  addDocumentCreationScript(channelScript());
  return browserStart::ready;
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

void windowsHost::environmentCreated(HRESULT result, ICoreWebView2Environment* environment) {
  if (SUCCEEDED(result) && environment == nullptr) result = E_POINTER;
  if (FAILED(result)) failSetUp("Creating environment failed with ", result);
  environment->lpVtbl->AddRef(environment);
  Environment = environment;
  ControllerHandler = makeControllerHandler(this);
  HRESULT started =
      environment->lpVtbl->CreateCoreWebView2Controller(environment, Window, ControllerHandler);
  if (FAILED(started)) failSetUp("Creating controller failed with ", started);
}

void windowsHost::controllerCreated(HRESULT result, ICoreWebView2Controller* controller) {
  if (SUCCEEDED(result) && controller == nullptr) result = E_POINTER;
  if (FAILED(result)) failSetUp("Creating controller failed with ", result);
  takeController(controller);
}

void windowsHost::takeController(ICoreWebView2Controller* controller) {
  controller->lpVtbl->AddRef(controller);
  Controller = controller;
  ICoreWebView2* view = nullptr;
  HRESULT result = controller->lpVtbl->get_CoreWebView2(controller, &view);
  if (SUCCEEDED(result) && view == nullptr) result = E_POINTER;
  if (FAILED(result)) failSetUp("Creating controller failed with ", result);
  WebView = view;
  // Subscribed before anything is loaded, so no page message is missed.
  WebMessageHandler = makeWebMessageHandler(this);
  EventRegistrationToken token{};
  result = view->lpVtbl->add_WebMessageReceived(view, WebMessageHandler, &token);
  if (FAILED(result)) failSetUp("Subscribing to web messages failed with ", result);
  WebMessageToken = token;
  PermissionHandler = makePermissionHandler(this);
  result = view->lpVtbl->add_PermissionRequested(view, PermissionHandler, &token);
  if (FAILED(result)) failSetUp("Subscribing to permission requests failed with ", result);
  PermissionToken = token;
  watchDocuments();
  watchCertificateErrors();
  BrowserReady.store(true);
  if (FocusOnReady) focusPage();
}

void windowsHost::permissionRequested(ICoreWebView2PermissionRequestedEventArgs& args) {
  // The browser's own default handling (normally a prompt) decides.
  args.lpVtbl->put_State(&args, COREWEBVIEW2_PERMISSION_STATE_DEFAULT);
}

// Callbacks first, so nothing the runtime still delivers reaches the host;
// then the browser objects, each pointer cleared as it goes.
void windowsHost::closeBrowser() {
  detachCallback(EnvironmentHandler);
  detachCallback(ControllerHandler);
  detachCallback(WebMessageHandler);
  detachCallback(PermissionHandler);
  detachCallback(ScriptHandler);
  stopWatchingCertificateErrors();
  stopWatchingDocuments();
  HeldPage = nullptr;
  if (WebView != nullptr) {
    if (WebMessageToken) WebView->lpVtbl->remove_WebMessageReceived(WebView, *WebMessageToken);
    if (PermissionToken) WebView->lpVtbl->remove_PermissionRequested(WebView, *PermissionToken);
    WebMessageToken.reset();
    PermissionToken.reset();
    WebView->lpVtbl->Release(WebView);
    WebView = nullptr;
  }
  if (Controller != nullptr) {
    Controller->lpVtbl->Close(Controller);
    Controller->lpVtbl->Release(Controller);
    Controller = nullptr;
  }
  if (Environment != nullptr) {
    Environment->lpVtbl->Release(Environment);
    Environment = nullptr;
  }
}

void windowsHost::fitBrowser() {
  if (Controller == nullptr) return;
  RECT bounds{};
  GetClientRect(Window, &bounds);
  // A refused size keeps the previous bounds; there is nobody to tell.
  Controller->lpVtbl->put_Bounds(Controller, bounds);
}

void windowsHost::notifyMoved() {
  if (Controller != nullptr) Controller->lpVtbl->NotifyParentWindowPositionChanged(Controller);
}

void windowsHost::focusPage() {
  if (Controller == nullptr) {
    FocusOnReady = true;
    return;
  }
  Controller->lpVtbl->MoveFocus(Controller, COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void windowsHost::applyDebugSetting(bool debug) {
  ICoreWebView2Settings* settings = nullptr;
  HRESULT result = WebView->lpVtbl->get_Settings(WebView, &settings);
  if (SUCCEEDED(result) && settings == nullptr) result = E_POINTER;
  if (FAILED(result)) failSetUp("Reading the browser settings failed with ", result);
  result = settings->lpVtbl->put_AreDefaultContextMenusEnabled(settings, debug ? TRUE : FALSE);
  if (FAILED(result)) failSetUp("Changing AreDefaultContextMenusEnabled failed with ", result);
  result = settings->lpVtbl->put_AreDevToolsEnabled(settings, debug ? TRUE : FALSE);
  if (FAILED(result)) failSetUp("Changing AreDevToolsEnabled failed with ", result);
  settings->lpVtbl->Release(settings);
}

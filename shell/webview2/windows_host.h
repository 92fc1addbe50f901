// The Windows host of one window: a Win32 top-level window whose whole
// client area is a WebView2 browser. Its parts are defined by concern:
// window.cpp (the window and its procedure), browser.cpp (the browser's
// lifetime), host.cpp (the seam the start-up sequence and the bridge call);
// callbacks.cpp holds the COM objects through which the runtime calls back.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/host.h"
#include "shell/webview2/callbacks.h"
#include "shell/webview2/webview2.h"

enum class browserStart { ready, unavailable, closed };

struct windowsHost final : host {
  HWND Window = nullptr;
  DWORD UiThread = 0;
  bool AutoFocus = true;
  int MinWidth = 0;  // 0: not set
  int MinHeight = 0;
  webview2::ICoreWebView2Environment* Environment = nullptr;
  webview2::ICoreWebView2Controller* Controller = nullptr;
  webview2::ICoreWebView2* WebView = nullptr;
  std::atomic<bool> BrowserReady{false};
  bool FocusOnReady = false;
  callback<environmentHandler>* EnvironmentHandler = nullptr;
  callback<controllerHandler>* ControllerHandler = nullptr;
  callback<webMessageHandler>* WebMessageHandler = nullptr;
  callback<permissionHandler>* PermissionHandler = nullptr;
  callback<scriptHandler>* ScriptHandler = nullptr;  // one for every registration
  std::optional<webview2::EventRegistrationToken> WebMessageToken;
  std::optional<webview2::EventRegistrationToken> PermissionToken;
  // Where the runtime reports refused certificates (certificate_errors.cpp).
  callback<certificateErrorHandler>* CertificateErrorHandler = nullptr;
  webview2::ICoreWebView2_14* CertificateReporter = nullptr;
  std::optional<webview2::EventRegistrationToken> CertificateErrorToken;
  // The top-level document on screen, by navigation id, and the navigation
  // started since, if any (documents.cpp).
  std::uint64_t ShownNavigation = 0;
  std::optional<std::uint64_t> StartingNavigation;
  callback<navigationStartingHandler>* NavigationStartingHandler = nullptr;
  callback<contentLoadingHandler>* ContentLoadingHandler = nullptr;
  callback<navigationCompletedHandler>* NavigationCompletedHandler = nullptr;
  std::optional<webview2::EventRegistrationToken> NavigationStartingToken;
  std::optional<webview2::EventRegistrationToken> ContentLoadingToken;
  std::optional<webview2::EventRegistrationToken> NavigationCompletedToken;
  // Document-creation scripts whose registration has not completed yet, and
  // the page asked for meanwhile (the latest request wins).
  int ScriptsPending = 0;
  std::function<void()> HeldPage;

  ~windowsHost() override;

  // The seam (host.cpp; setSize in window.cpp).
  void setSize(int width, int height, sizeHint hint) override;
  void navigate(const std::string& url) override;
  void showPageText(const std::string& html) override;
  void addDocumentCreationScript(const std::string& script) override;
  std::string currentDocument() override;
  void runScript(const std::string& script, const std::string& document) override;
  void postWebMessage(const std::optional<std::string>& text, const std::string& document) override;
  void wakeUiThread() override;
  void run() override;
  void destroy() override;
  void wakeAgainIfQueued();
  void openWhenScriptsReady(std::function<void()> open);
  void scriptSettled(HRESULT result);
  void webMessageReceived(webview2::ICoreWebView2WebMessageReceivedEventArgs& args);

  // The window (window.cpp).
  void activationChanged(bool active);
  void reportTrackingSizes(MINMAXINFO& sizes) const;

  // The browser (browser.cpp).
  browserStart createBrowser(const std::string& profileFolder);
  bool waitForBrowser();
  void environmentCreated(HRESULT result, webview2::ICoreWebView2Environment* environment);
  void controllerCreated(HRESULT result, webview2::ICoreWebView2Controller* controller);
  void takeController(webview2::ICoreWebView2Controller* controller);
  static void permissionRequested(webview2::ICoreWebView2PermissionRequestedEventArgs& args);
  void closeBrowser();
  void fitBrowser();
  void notifyMoved();
  void focusPage();
  void applyDebugSetting(bool debug);

  // The document on screen (documents.cpp; currentDocument too).
  void watchDocuments();
  void navigationStarting(std::uint64_t navigation);
  void contentLoading(std::uint64_t navigation);
  void navigationCompleted(std::uint64_t navigation);
  std::string shownDocument() const;
  void stopWatchingDocuments();

  // Refused certificates (certificate_errors.cpp).
  void watchCertificateErrors();
  void certificateErrorDetected(
      webview2::ICoreWebView2ServerCertificateErrorDetectedEventArgs& args);
  void stopWatchingCertificateErrors();
};

// Creates the host's window, centred on the screen at the settings' outer
// size and titled by them, with the way back to the setup page in its system
// menu; shows it and gives it the focus. The window finds the host from then
// on (window.cpp).
void openWindow(windowsHost& owner, const hostSettings& settings);

// Messages to the window no longer reach the host (window.cpp).
void detachWindow(const windowsHost& owner);

// The Windows host of one window: a Win32 top-level window whose whole
// client area is a WebView2 browser. Its parts are defined by concern, each
// holding the references, handlers and tokens it took and letting them go
// itself: window.cpp (the window and its procedure), browser.cpp (the
// browser's creation, its recreation after its process exits, and its end),
// host.cpp (the seam the start-up sequence and the bridge call, with the
// page's scripts and messages), permissions.cpp, process_failures.cpp,
// closing.cpp (a close asks the page first) and full_screen.cpp;
// callbacks.cpp holds the COM objects through which the runtime calls back.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/page_host.h"
#include "shell/host.h"
#include "shell/webview2/callbacks.h"
#include "shell/webview2/com_ptr.h"
#include "shell/webview2/rules.h"
#include "shell/webview2/subscription.h"
#include "shell/webview2/webview2.h"
#include "shell/webview2/webview2_certificates.h"

enum class browserStart { ready, unavailable, closed };

// Messages the host posts to its own window, so that what follows an event
// of the browser runs after the event's handler has returned.
constexpr UINT restartBrowserMessage = WM_APP + 1;
constexpr UINT pageProcessMessage = WM_APP + 2;  // wParam: the process failed kind
constexpr UINT closeAnswerMessage = WM_APP + 3;
constexpr UINT restartFailedMessage = WM_APP + 4;

using webview2::ICoreWebView2Vtbl;

// The environment, the controller and its web view of one browser process,
// and the handlers through which they are being created.
struct browserObjects {
  heldCallback<environmentHandler> EnvironmentHandler;
  heldCallback<controllerHandler> ControllerHandler;
  comPtr<webview2::ICoreWebView2Environment> Environment;
  comPtr<webview2::ICoreWebView2Controller> Controller;
  comPtr<webview2::ICoreWebView2> WebView;
  // Its browser process is gone: the runtime closed the controller itself,
  // and nothing but releases and removals is asked of these objects.
  bool Exited = false;
};

// The page the window shows, as it was asked for: again after a new browser.
struct shownPage {
  bool IsText = false;   // page text (the setup page), not an address
  std::wstring Content;  // the address or the text
};

// The document-creation scripts, kept to register them on a new browser
// too, and the page that waits until they are in effect.
struct pageScripts {
  std::vector<std::wstring> Scripts;
  heldCallback<scriptHandler> Handler;  // one for every registration
  int Pending = 0;                      // registrations not completed yet
  bool PageHeld = false;                // the page waits for them
};

struct pageMessages {
  subscription<webMessageHandler> Subscription{&ICoreWebView2Vtbl::add_WebMessageReceived,
                                               &ICoreWebView2Vtbl::remove_WebMessageReceived};
};

struct permissions {
  subscription<permissionHandler> Subscription{&ICoreWebView2Vtbl::add_PermissionRequested,
                                               &ICoreWebView2Vtbl::remove_PermissionRequested};
};

struct processFailures {
  subscription<processFailedHandler> Subscription{&ICoreWebView2Vtbl::add_ProcessFailed,
                                                  &ICoreWebView2Vtbl::remove_ProcessFailed};
  recentEvents BrowserExits;
  recentEvents PageExits;
  // Asked after ten seconds of reports; a silence of twenty ends a spell.
  unresponsiveWatch Unresponsive{10000, 20000};
  bool Asking = false;    // a question of ours is on screen
  bool GaveUp = false;    // the browser exited too often: no new one
  bool Starting = false;  // a new browser is being created after an exit
  std::string Failure;    // why making it failed, for the window to say
};

// Where a close of the window stands.
enum class closeState {
  open,      // nothing asked
  asking,    // the page is asked whether it has something to lose
  agreed,    // the page has nothing to lose
  question,  // our leave question is on screen
  closing,   // the window is being destroyed
};

struct closing {
  subscription<windowCloseHandler> Subscription{&ICoreWebView2Vtbl::add_WindowCloseRequested,
                                                &ICoreWebView2Vtbl::remove_WindowCloseRequested};
  heldCallback<scriptResultHandler> Answer;  // of the current ask
  unsigned Ask = 0;
  closeState State = closeState::open;
};

struct fullScreen {
  subscription<fullScreenHandler> Subscription{
      &ICoreWebView2Vtbl::add_ContainsFullScreenElementChanged,
      &ICoreWebView2Vtbl::remove_ContainsFullScreenElementChanged};
  bool On = false;
  LONG_PTR Style = 0;  // the window's before
  WINDOWPLACEMENT Placement{};
};

// Where the runtime reports refused certificates, on runtimes that do.
struct certificateErrors {
  subscription<certificateErrorHandler, webview2::ICoreWebView2_14> Subscription{
      &webview2::ICoreWebView2_14Vtbl::add_ServerCertificateErrorDetected,
      &webview2::ICoreWebView2_14Vtbl::remove_ServerCertificateErrorDetected};
};

// Which top-level document is on screen, from the main frame's navigation
// events (documents.cpp). Its names carry the browser they come from: a new
// browser's navigation ids may start again.
struct documents {
  subscription<navigationStartingHandler> StartingEvents{
      &ICoreWebView2Vtbl::add_NavigationStarting, &ICoreWebView2Vtbl::remove_NavigationStarting};
  subscription<contentLoadingHandler> LoadingEvents{&ICoreWebView2Vtbl::add_ContentLoading,
                                                    &ICoreWebView2Vtbl::remove_ContentLoading};
  subscription<navigationCompletedHandler> CompletedEvents{
      &ICoreWebView2Vtbl::add_NavigationCompleted, &ICoreWebView2Vtbl::remove_NavigationCompleted};
  unsigned Browser = 0;  // how many browsers this window has had
  std::uint64_t ShownNavigation = 0;
  std::optional<std::uint64_t> StartingNavigation;  // started since, if any

  void stop() {
    StartingEvents.end();
    LoadingEvents.end();
    CompletedEvents.end();
    StartingNavigation.reset();
  }
};

struct windowsHost final : host, pageHost {
  HWND Window = nullptr;
  DWORD UiThread = 0;
  std::wstring ProfileFolder;
  int MinWidth = 0;  // 0: not set
  int MinHeight = 0;
  bool Minimised = false;
  std::atomic<bool> BrowserReady{false};
  bool FocusOnReady = false;
  pageBridge* Bridge = nullptr;  // from createHost on
  browserObjects Browser;
  std::optional<shownPage> Page;
  pageScripts Scripts;
  pageMessages Messages;
  permissions Permissions;
  processFailures Failures;
  closing Closing;
  fullScreen FullScreen;
  certificateErrors Certificates;
  documents Documents;

  ~windowsHost() override;

  // The seam (host.cpp; setSize in window.cpp).
  void setSize(int width, int height, sizeHint hint) override;
  void navigate(const std::string& url) override;
  void showPageText(const std::string& html) override;
  void addDocumentCreationScript(const std::string& script) override;
  std::string popupDocumentTest() override;
  std::string currentDocument() override;
  void runScript(const std::string& script, const std::string& document) override;
  void postWebMessage(const std::optional<std::string>& text, const std::string& document) override;
  void wakeUiThread() override;
  void run() override;
  void destroy() override;
  void wakeAgainIfQueued();
  webview2::ICoreWebView2* usableView() const;
  void showPage(shownPage page);
  void openPage();
  bool registerScript(const std::wstring& script);
  void registerScriptsAgain();
  void scriptSettled(HRESULT result);
  HRESULT subscribeToMessages();
  void webMessageReceived(webview2::ICoreWebView2WebMessageReceivedEventArgs& args);

  // The window (window.cpp).
  void activationChanged(bool active);
  void reportTrackingSizes(MINMAXINFO& sizes) const;
  void sizeChanged(WPARAM kind);

  // The browser (browser.cpp).
  browserStart createBrowser(const std::string& profileFolder);
  bool startBrowser();
  bool waitForBrowser();
  void environmentCreated(HRESULT result, webview2::ICoreWebView2Environment* environment);
  void controllerCreated(HRESULT result, webview2::ICoreWebView2Controller* controller);
  void takeController(webview2::ICoreWebView2Controller* controller);
  void setUpFailed(const std::string& what, HRESULT code);
  void browserReadyAgain();
  void closeBrowser();
  void fitBrowser();
  void notifyMoved();
  void focusPage();
  void showBrowser(bool visible);
  std::optional<std::string> turnOffMenusAndDevTools();

  // Permissions (permissions.cpp).
  HRESULT subscribeToPermissions();
  static void permissionRequested(webview2::ICoreWebView2PermissionRequestedEventArgs& args);

  // Process failures (process_failures.cpp).
  HRESULT subscribeToProcessFailures();
  void processFailed(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  void restartBrowser();
  void restartFailed(const std::string& logged);
  void stopRestarting(const std::string& logged);
  void pageProcessFailed(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND kind);

  // Closing (closing.cpp).
  HRESULT subscribeToCloseRequests();
  void closeRequested();
  void pageAskedToClose();
  void closeAnswered(unsigned ask, HRESULT result, const wchar_t* resultAsJson);
  void takeCloseAnswer();
  void closeUnanswered();
  void closeNow();

  // Full screen (full_screen.cpp).
  HRESULT subscribeToFullScreen();
  void fullScreenChanged();
  void leaveFullScreen();

  // The document on screen (documents.cpp; currentDocument too).
  HRESULT watchDocuments();
  void navigationStarting(std::uint64_t navigation);
  void contentLoading(std::uint64_t navigation);
  void navigationCompleted(std::uint64_t navigation);
  std::string shownDocument() const;

  // Refused certificates (certificate_errors.cpp).
  void watchCertificateErrors();
  void certificateErrorDetected(
      webview2::ICoreWebView2ServerCertificateErrorDetectedEventArgs& args);
};

// Creates the host's window, centred on the screen at the settings' outer
// size and titled by them, with the way back to the setup page in its system
// menu; shows it and gives it the focus. The window finds the host from then
// on (window.cpp).
void openWindow(windowsHost& owner, const hostSettings& settings);

// Messages to the window no longer reach the host (window.cpp).
void detachWindow(const windowsHost& owner);

// A modal question owned by the window, with two buttons named by the
// texts given: true when the first was chosen (choice_box.cpp).
bool askChoice(HWND owner, const std::string& text, const std::string& first,
               const std::string& second);
// A modal notice owned by the window, with an OK button (choice_box.cpp).
void tellOwned(HWND owner, const std::string& text);

// The timer of the window that ends the wait for the page's answer to a close.
constexpr UINT_PTR closeAnswerTimer = 1;

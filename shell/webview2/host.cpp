// The Windows host's seam: what the start-up sequence and the page bridge ask
// of the window (pages, scripts, messages, the dispatch queue and the message
// loop), and the creation of the window with its browser.
#include "shell/host.h"

#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "base/log.h"
#include "bridge/bridge.h"
#include "platform/wide_text.h"
#include "shell/webview2/failures.h"
#include "shell/webview2/windows_host.h"

namespace {

constexpr UINT dispatchQueueMessage = 0x8000;  // WM_APP

// Takes an out string of the browser and frees it as its owner must: with
// CoTaskMemFree, whether or not the call succeeded. Nothing on failure.
std::optional<std::string> takeBrowserString(HRESULT result, LPWSTR text) {
  std::optional<std::string> taken;
  if (SUCCEEDED(result) && text != nullptr) taken = fromWide(text);
  CoTaskMemFree(text);
  return taken;
}

void logScriptFailure(HRESULT result) {
  logLine("Adding a document-creation script failed with " + hex8(result));
}

// Before main runs: log lines end in a line feed alone, as on every host,
// also those logged before the window is made.
[[maybe_unused]] const int logInBinary = _setmode(_fileno(stderr), _O_BINARY);

// The UI thread joins a single-threaded apartment, the only one in which
// the browser objects work (a failure is logged and start-up goes on).
// Here, not before main, so that it is the thread that makes the window and
// it happens in the order of the start-up.
void joinApartment() {
  HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(result)) logLine("Warning: CoInitializeEx call failed: E=" + hex8(result));
}

}  // namespace

windowsHost::~windowsHost() {
  detachWindow(*this);
  closeBrowser();
}

// A nested loop (the ready wait, a modal loop of the system) takes the
// queue's thread message and drops it; what was queued meanwhile still runs.
void windowsHost::wakeAgainIfQueued() {
  if (actionsQueued(*Bridge)) wakeUiThread();
}

// The web view, while its browser process runs.
webview2::ICoreWebView2* windowsHost::usableView() const {
  return Browser.Exited ? nullptr : Browser.WebView.get();
}

HRESULT windowsHost::subscribeToMessages() {
  return Messages.Subscription.start(Browser.WebView.get(), makeWebMessageHandler(this));
}

void windowsHost::webMessageReceived(webview2::ICoreWebView2WebMessageReceivedEventArgs& args) {
  webMessage message;
  LPWSTR text = nullptr;
  HRESULT result = args.lpVtbl->TryGetWebMessageAsString(&args, &text);
  // A message that is not a string gives no text.
  message.Text = takeBrowserString(result, text);
  // The runtime's own report of the sender. document.open() can make it
  // about:blank, which admits nobody; the setup page is known by its key
  // instead (bridge/sender.h), whatever the runtime reports for page text.
  LPWSTR source = nullptr;
  result = args.lpVtbl->get_Source(&args, &source);
  message.SourceUrl = takeBrowserString(result, source).value_or(std::string());
  // Sent by the document on screen, which the next one may have replaced
  // for scripts already (documents.cpp).
  message.Document = shownDocument();
  handleWebMessage(*Bridge, message);
}

// The page asked for last is the one shown, now or once a browser is there
// and its scripts are in effect; a new browser shows it again.
void windowsHost::showPage(shownPage page) {
  Page = std::move(page);
  if (usableView() == nullptr) return;
  // A script is in effect only once its registration has completed: a
  // document started before would lack it, so the page waits until then.
  if (Scripts.Pending > 0) {
    Scripts.PageHeld = true;
    return;
  }
  openPage();
}

void windowsHost::openPage() {
  webview2::ICoreWebView2* view = usableView();
  if (view == nullptr || !Page) return;
  if (Page->IsText) {
    view->lpVtbl->NavigateToString(view, Page->Content.c_str());
  } else {
    view->lpVtbl->Navigate(view, Page->Content.c_str());
  }
}

void windowsHost::scriptSettled(HRESULT result) {
  if (FAILED(result)) logScriptFailure(result);
  if (Scripts.Pending > 0) --Scripts.Pending;
  if (Scripts.Pending > 0 || !Scripts.PageHeld) return;
  Scripts.PageHeld = false;
  openPage();
}

void windowsHost::navigate(const std::string& url) {
  std::optional<std::wstring> address = toWide(url);
  if (address) showPage({false, std::move(*address)});
}

void windowsHost::showPageText(const std::string& html) {
  std::optional<std::wstring> text = toWide(html);
  if (text) showPage({true, std::move(*text)});
}

bool windowsHost::registerScript(const std::wstring& script) {
  webview2::ICoreWebView2* view = usableView();
  if (view == nullptr) return false;
  if (!Scripts.Handler) Scripts.Handler = makeScriptHandler(this);
  HRESULT started = view->lpVtbl->AddScriptToExecuteOnDocumentCreated(view, script.c_str(),
                                                                      Scripts.Handler.get());
  // Refused at once: no completion will come.
  if (FAILED(started)) {
    logScriptFailure(started);
    return false;
  }
  ++Scripts.Pending;
  return true;
}

void windowsHost::addDocumentCreationScript(const std::string& script) {
  std::optional<std::wstring> text = toWide(script);
  if (!text) return;
  Scripts.Scripts.push_back(*text);
  registerScript(*text);
}

// The scripts are added to this window's web view alone; the windows the
// runtime opens for a page's popups are not this host's and run none of them.
std::string windowsHost::popupDocumentTest() { return std::string(); }

// A new browser starts without the scripts of the one before: all of them
// again, in the order they were first added.
void windowsHost::registerScriptsAgain() {
  for (const std::wstring& script : Scripts.Scripts) registerScript(script);
}

void windowsHost::runScript(const std::string& script, const std::string&) {
  std::optional<std::wstring> text = toWide(script);
  webview2::ICoreWebView2* view = usableView();
  if (view != nullptr && text) view->lpVtbl->ExecuteScript(view, text->c_str(), nullptr);
}

void windowsHost::postWebMessage(const std::optional<std::string>& text, const std::string&) {
  // A message that was not a string has no text to echo.
  webview2::ICoreWebView2* view = usableView();
  if (view == nullptr || !text) return;
  std::optional<std::wstring> message = toWide(*text);
  if (message) view->lpVtbl->PostWebMessageAsString(view, message->c_str());
}

void windowsHost::wakeUiThread() {
  PostThreadMessageW(UiThread, dispatchQueueMessage, 0, 0);  // outcome not examined
}

void windowsHost::run() {
  MSG message;
  while (true) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) return;
    if (message.message == dispatchQueueMessage && message.hwnd == nullptr) drainQueue(*Bridge);
    if (got == 0) return;  // WM_QUIT: what is still queued never runs
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    if (root != nullptr && IsDialogMessageW(root, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void windowsHost::destroy() { PostMessageW(Window, WM_CLOSE, 0, 0); }

std::unique_ptr<host> createHost(const hostSettings& settings, pageBridge& bridge) {
  joinApartment();
  auto created = std::make_unique<windowsHost>();
  created->UiThread = GetCurrentThreadId();
  created->Bridge = &bridge;
  connectHost(bridge, *created);
  openWindow(*created, settings);

  switch (created->createBrowser(settings.ProfileFolder)) {
    case browserStart::unavailable:
      return nullptr;  // the window stays on screen, empty, for the message box
    case browserStart::closed:
      // Closed before the browser existed: nothing to load, nothing to ask.
      created.reset();
      endProcess(0);
    case browserStart::ready:
      break;
  }
  created->fitBrowser();
  if (std::optional<std::string> failed = created->turnOffMenusAndDevTools()) {
    logLine(*failed);
    endProcess(1);
  }
  return created;
}

const char* hostPlatformName() { return "windows"; }

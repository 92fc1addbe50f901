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
#include <mutex>
#include <optional>
#include <string>

#include "base/log.h"
#include "bridge/bridge.h"
#include "platform/wide_text.h"
#include "shell/webview2/failures.h"
#include "shell/webview2/windows_host.h"

namespace {

constexpr UINT dispatchQueueMessage = 0x8000;  // WM_APP

// Before main runs: log lines end in a line feed alone, as on every host,
// and the UI thread joins a single-threaded apartment, the only one in which
// the browser objects work.
[[maybe_unused]] const bool apartmentJoined = [] {
  _setmode(_fileno(stderr), _O_BINARY);
  HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(result)) logLine("Warning: CoInitializeEx call failed: E=" + hex8(result));
  return SUCCEEDED(result);
}();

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

}  // namespace

windowsHost::~windowsHost() {
  detachWindow(*this);
  closeBrowser();
}

// A nested loop (the ready wait, a modal loop of the system) takes the
// queue's thread message and drops it; what was queued meanwhile still runs.
void windowsHost::wakeAgainIfQueued() {
  std::lock_guard<std::mutex> guard(Bridge.Lock);
  if (!Bridge.Actions.empty()) wakeUiThread();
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
  handleWebMessage(*this, message);
}

// A script is in effect only once its registration has completed: a
// document started before would lack it, so the page waits until then.
void windowsHost::openWhenScriptsReady(std::function<void()> open) {
  if (ScriptsPending > 0) {
    HeldPage = std::move(open);
    return;
  }
  open();
}

void windowsHost::scriptSettled(HRESULT result) {
  if (FAILED(result)) logScriptFailure(result);
  if (ScriptsPending > 0) --ScriptsPending;
  if (ScriptsPending > 0 || !HeldPage) return;
  std::function<void()> open = std::move(HeldPage);
  HeldPage = nullptr;
  open();
}

void windowsHost::navigate(const std::string& url) {
  std::optional<std::wstring> address = toWide(url);
  if (WebView == nullptr || !address) return;
  openWhenScriptsReady([this, address = std::move(*address)] {
    if (WebView != nullptr) WebView->lpVtbl->Navigate(WebView, address.c_str());
  });
}

void windowsHost::showPageText(const std::string& html) {
  std::optional<std::wstring> text = toWide(html);
  if (WebView == nullptr || !text) return;
  openWhenScriptsReady([this, text = std::move(*text)] {
    if (WebView != nullptr) WebView->lpVtbl->NavigateToString(WebView, text.c_str());
  });
}

void windowsHost::addDocumentCreationScript(const std::string& script) {
  std::optional<std::wstring> text = toWide(script);
  if (WebView == nullptr || !text) return;
  if (ScriptHandler == nullptr) ScriptHandler = makeScriptHandler(this);
  HRESULT started =
      WebView->lpVtbl->AddScriptToExecuteOnDocumentCreated(WebView, text->c_str(), ScriptHandler);
  // Refused at once: no completion will come.
  if (FAILED(started)) {
    logScriptFailure(started);
    return;
  }
  ++ScriptsPending;
}

void windowsHost::runScript(const std::string& script, const std::string&) {
  std::optional<std::wstring> text = toWide(script);
  if (WebView != nullptr && text) WebView->lpVtbl->ExecuteScript(WebView, text->c_str(), nullptr);
}

void windowsHost::postWebMessage(const std::optional<std::string>& text, const std::string&) {
  // A message that was not a string has no text to echo.
  if (WebView == nullptr || !text) return;
  std::optional<std::wstring> message = toWide(*text);
  if (message) WebView->lpVtbl->PostWebMessageAsString(WebView, message->c_str());
}

void windowsHost::wakeUiThread() {
  PostThreadMessageW(UiThread, dispatchQueueMessage, 0, 0);  // outcome not examined
}

void windowsHost::run() {
  MSG message;
  while (true) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) return;
    if (message.message == dispatchQueueMessage && message.hwnd == nullptr) drainQueue(*this);
    if (got == 0) return;  // WM_QUIT: what is still queued never runs
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    if (root != nullptr && IsDialogMessageW(root, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void windowsHost::destroy() { PostMessageW(Window, WM_CLOSE, 0, 0); }

std::unique_ptr<host> createHost(const hostSettings& settings) {
  auto created = std::make_unique<windowsHost>();
  created->UiThread = GetCurrentThreadId();
  created->AutoFocus = settings.AutoFocus;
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
  created->applyDebugSetting(settings.Debug);
  return created;
}

const char* hostPlatformName() { return "windows"; }

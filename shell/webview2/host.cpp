// The Windows host: a Win32 top-level window whose whole client area is a
// WebView2 browser, driven through our own COM declarations.
#include "shell/host.h"

#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "base/log.h"
#include "base/utf.h"
#include "bridge/bridge.h"
#include "bridge/scripts.h"
#include "shell/webview2/loader.h"
#include "shell/webview2/rules.h"
#include "shell/webview2/webview2.h"

namespace {

using namespace webview2;

constexpr UINT dispatchQueueMessage = 0x8000;  // WM_APP
constexpr const wchar_t* windowClassName = L"webview";
// Our own system command: below the system's 0xF000 range, low four bits
// zero, since Windows uses those bits of WM_SYSCOMMAND internally.
constexpr UINT changeServerCommand = 0x0010;

std::string hex8(HRESULT code) {
  char text[9];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(code));
  return text;
}

// Before main runs: log lines end in a line feed alone, as on every host,
// and the UI thread joins a single-threaded apartment, the only one in which
// the browser objects work.
[[maybe_unused]] const bool apartmentJoined = [] {
  _setmode(_fileno(stderr), _O_BINARY);
  HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(result)) logLine("Warning: CoInitializeEx call failed: E=" + hex8(result));
  return SUCCEEDED(result);
}();

// Ends the process without running static destructors: this may be inside
// a callback of the runtime, whose DLL is still calling in.
[[noreturn]] void endProcess(int status) {
  std::fflush(stderr);
  ExitProcess(static_cast<UINT>(status));
}

// A failure while the browser is created or set up ends the run at once.
[[noreturn]] void failSetUp(const std::string& what, HRESULT code) {
  logLine(what + hex8(code));
  endProcess(1);
}

// UTF-16 for a Windows call; nothing when the text holds NUL.
std::optional<std::wstring> toWide(std::string_view text) {
  auto [utf16, convertible] = utf8ToUtf16(text);
  if (!convertible) return std::nullopt;
  return std::wstring(utf16.begin(), utf16.end());
}

std::string fromWide(const wchar_t* text) {
  std::u16string utf16;
  for (; *text != L'\0'; ++text) utf16.push_back(static_cast<char16_t>(*text));
  return utf16ToUtf8(utf16);
}

// Takes an out string of the browser and frees it as its owner must.
std::optional<std::string> takeBrowserString(HRESULT result, LPWSTR text) {
  std::optional<std::string> taken;
  if (SUCCEEDED(result) && text != nullptr) taken = fromWide(text);
  CoTaskMemFree(text);
  return taken;
}

struct windowsHost;

// Our side of a browser callback interface: the interface's vtable pointer
// first, then a reference count and the host it reports to. The host holds
// one reference and clears Host at teardown, so a late call does nothing.
template <class Interface>
struct callback : Interface {
  std::atomic<ULONG> References{1};
  windowsHost* Host = nullptr;
};

template <class Interface>
windowsHost* hostOf(Interface* self) {
  return static_cast<callback<Interface>*>(self)->Host;
}

template <class Interface>
ULONG STDMETHODCALLTYPE addCallbackReference(Interface* self) {
  return ++static_cast<callback<Interface>*>(self)->References;
}

template <class Interface>
ULONG STDMETHODCALLTYPE releaseCallback(Interface* self) {
  auto* object = static_cast<callback<Interface>*>(self);
  ULONG left = --object->References;
  if (left == 0) delete object;
  return left;
}

template <class Interface>
HRESULT STDMETHODCALLTYPE queryCallback(Interface* self, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, Interface::Iid) || IsEqualGUID(iid, IID_IUnknown_)) {
    *out = self;
    addCallbackReference(self);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

template <class Interface, class Vtbl>
callback<Interface>* makeCallback(const Vtbl& vtbl, windowsHost* host) {
  auto* object = new callback<Interface>();
  object->lpVtbl = &vtbl;
  object->Host = host;
  return object;
}

template <class Interface>
void detachCallback(callback<Interface>*& object) {
  if (object == nullptr) return;
  object->Host = nullptr;
  releaseCallback<Interface>(object);
  object = nullptr;
}

using environmentHandler = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using controllerHandler = ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
using webMessageHandler = ICoreWebView2WebMessageReceivedEventHandler;
using permissionHandler = ICoreWebView2PermissionRequestedEventHandler;
using scriptHandler = ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;

HRESULT STDMETHODCALLTYPE environmentCreated(environmentHandler* self, HRESULT result,
                                             ICoreWebView2Environment* environment);
HRESULT STDMETHODCALLTYPE controllerCreated(controllerHandler* self, HRESULT result,
                                            ICoreWebView2Controller* controller);
HRESULT STDMETHODCALLTYPE webMessageReceived(webMessageHandler* self, ICoreWebView2* sender,
                                             ICoreWebView2WebMessageReceivedEventArgs* args);
HRESULT STDMETHODCALLTYPE permissionRequested(permissionHandler* self, ICoreWebView2* sender,
                                              ICoreWebView2PermissionRequestedEventArgs* args);
HRESULT STDMETHODCALLTYPE scriptAdded(scriptHandler* self, HRESULT result, LPCWSTR id);

template <class Interface, class Vtbl, class Invoke>
constexpr Vtbl callbackVtblFor(Invoke invoke) {
  return Vtbl{queryCallback<Interface>, addCallbackReference<Interface>, releaseCallback<Interface>,
              invoke};
}

const ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandlerVtbl environmentHandlerVtbl =
    callbackVtblFor<environmentHandler,
                    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandlerVtbl>(
        environmentCreated);
const ICoreWebView2CreateCoreWebView2ControllerCompletedHandlerVtbl controllerHandlerVtbl =
    callbackVtblFor<controllerHandler,
                    ICoreWebView2CreateCoreWebView2ControllerCompletedHandlerVtbl>(
        controllerCreated);
const ICoreWebView2WebMessageReceivedEventHandlerVtbl webMessageHandlerVtbl =
    callbackVtblFor<webMessageHandler, ICoreWebView2WebMessageReceivedEventHandlerVtbl>(
        webMessageReceived);
const ICoreWebView2PermissionRequestedEventHandlerVtbl permissionHandlerVtbl =
    callbackVtblFor<permissionHandler, ICoreWebView2PermissionRequestedEventHandlerVtbl>(
        permissionRequested);
const ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandlerVtbl scriptHandlerVtbl =
    callbackVtblFor<scriptHandler,
                    ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandlerVtbl>(
        scriptAdded);

enum class browserStart { ready, unavailable, closed };

struct windowsHost final : host {
  HWND Window = nullptr;
  DWORD UiThread = 0;
  bool AutoFocus = true;
  int MinWidth = 0;  // 0: not set
  int MinHeight = 0;
  ICoreWebView2Environment* Environment = nullptr;
  ICoreWebView2Controller* Controller = nullptr;
  ICoreWebView2* WebView = nullptr;
  std::atomic<bool> BrowserReady{false};
  bool FocusOnReady = false;
  callback<environmentHandler>* EnvironmentHandler = nullptr;
  callback<controllerHandler>* ControllerHandler = nullptr;
  callback<webMessageHandler>* WebMessageHandler = nullptr;
  callback<permissionHandler>* PermissionHandler = nullptr;
  callback<scriptHandler>* ScriptHandler = nullptr;  // one for every registration
  std::optional<EventRegistrationToken> WebMessageToken;
  std::optional<EventRegistrationToken> PermissionToken;
  // Document-creation scripts whose registration has not completed yet, and
  // the page asked for meanwhile (the latest request wins).
  int ScriptsPending = 0;
  std::function<void()> HeldPage;

  ~windowsHost() override;

  void setSize(int width, int height, sizeHint hint) override;
  void navigate(const std::string& url) override;
  void showPageText(const std::string& html) override;
  void addDocumentCreationScript(const std::string& script) override;
  void runScript(const std::string& script) override;
  void postWebMessage(const std::optional<std::string>& text) override;
  void wakeUiThread() override;
  void run() override;
  void destroy() override;

  browserStart createBrowser(const std::string& profileFolder);
  bool waitForBrowser();
  void takeController(ICoreWebView2Controller* controller);
  void closeBrowser();
  void wakeAgainIfQueued();
  void activationChanged(bool active);
  void openWhenScriptsReady(std::function<void()> open);
  void scriptSettled(HRESULT result);
  void fitBrowser();
  void notifyMoved();
  void focusPage();
  void applyDebugSetting(bool debug);
  void reportTrackingSizes(MINMAXINFO& sizes) const;
};

// The window procedure finds its host through the window handle.
std::shared_mutex hostTableLock;
std::map<HWND, windowsHost*> hostTable;

// The outer size the window is created with. Windows shrinks a resizable
// window to the screen's maximum tracking size, during creation and on
// every resize; the window keeps this size even on a smaller screen.
SIZE createdOuterSize{};

windowsHost* hostOfWindow(HWND window) {
  std::shared_lock<std::shared_mutex> lock(hostTableLock);
  auto found = hostTable.find(window);
  return found == hostTable.end() ? nullptr : found->second;
}

void keepCreatedSizeTrackable(MINMAXINFO& sizes) {
  if (sizes.ptMaxTrackSize.x < createdOuterSize.cx) sizes.ptMaxTrackSize.x = createdOuterSize.cx;
  if (sizes.ptMaxTrackSize.y < createdOuterSize.cy) sizes.ptMaxTrackSize.y = createdOuterSize.cy;
}

// The way back to the setup page that needs no help from the page.
void appendChangeServerItem(HWND window) {
  HMENU menu = GetSystemMenu(window, FALSE);
  if (menu == nullptr) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, changeServerCommand, L"更改服务器… / Change server…");
}

bool isChangeServerCommand(WPARAM command) { return (command & 0xFFF0) == changeServerCommand; }

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  windowsHost* owner = hostOfWindow(window);
  if (message == WM_GETMINMAXINFO) {
    auto& sizes = *reinterpret_cast<MINMAXINFO*>(lParam);
    keepCreatedSizeTrackable(sizes);
    if (owner != nullptr) owner->reportTrackingSizes(sizes);
    return 0;
  }
  if (owner == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_MOVE:
    case WM_MOVING:
      owner->notifyMoved();
      return 0;
    case WM_SIZE:
      owner->fitBrowser();
      return 0;
    case WM_ACTIVATE:
      // The low word is the state; the high word says whether the window is
      // minimised. The default handling would put the focus on the frame.
      owner->activationChanged(LOWORD(wParam) != WA_INACTIVE);
      return 0;
    case WM_EXITSIZEMOVE:
    case WM_EXITMENULOOP:
      // The system's modal loop took the queue's thread message and dropped it.
      owner->wakeAgainIfQueued();
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // While the window still exists, the browser's parent.
      owner->closeBrowser();
      PostQuitMessage(0);
      return 0;
    case WM_SYSCOMMAND:
      if (!isChangeServerCommand(wParam)) return DefWindowProcW(window, message, wParam, lParam);
      queueChangeServer(*owner);
      return 0;
    case WM_NCLBUTTONDOWN:
      SetFocus(window);
      return DefWindowProcW(window, message, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// A completion that was already queued when the window was destroyed finds
// its host detached and does nothing.
HRESULT STDMETHODCALLTYPE environmentCreated(environmentHandler* self, HRESULT result,
                                             ICoreWebView2Environment* environment) {
  windowsHost* owner = hostOf(self);
  if (owner == nullptr) return S_OK;
  if (SUCCEEDED(result) && environment == nullptr) result = E_POINTER;
  if (FAILED(result)) failSetUp("Creating environment failed with ", result);
  environment->lpVtbl->AddRef(environment);
  owner->Environment = environment;
  owner->ControllerHandler = makeCallback<controllerHandler>(controllerHandlerVtbl, owner);
  HRESULT started = environment->lpVtbl->CreateCoreWebView2Controller(environment, owner->Window,
                                                                      owner->ControllerHandler);
  if (FAILED(started)) failSetUp("Creating controller failed with ", started);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE controllerCreated(controllerHandler* self, HRESULT result,
                                            ICoreWebView2Controller* controller) {
  windowsHost* owner = hostOf(self);
  if (owner == nullptr) return S_OK;
  if (SUCCEEDED(result) && controller == nullptr) result = E_POINTER;
  if (FAILED(result)) failSetUp("Creating controller failed with ", result);
  owner->takeController(controller);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE webMessageReceived(webMessageHandler* self, ICoreWebView2*,
                                             ICoreWebView2WebMessageReceivedEventArgs* args) {
  windowsHost* owner = hostOf(self);
  if (owner == nullptr || args == nullptr) return S_OK;
  webMessage message;
  LPWSTR text = nullptr;
  HRESULT result = args->lpVtbl->TryGetWebMessageAsString(args, &text);
  // A message that is not a string gives no text.
  message.Text = takeBrowserString(result, text);
  // The runtime's own report of the sender. document.open() can make it
  // about:blank, which admits nobody; the setup page is known by its key
  // instead (bridge/sender.h), whatever the runtime reports for page text.
  LPWSTR source = nullptr;
  result = args->lpVtbl->get_Source(args, &source);
  message.SourceUrl = takeBrowserString(result, source).value_or(std::string());
  handleWebMessage(*owner, message);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE permissionRequested(permissionHandler*, ICoreWebView2*,
                                              ICoreWebView2PermissionRequestedEventArgs* args) {
  // The browser's own default handling (normally a prompt) decides.
  if (args != nullptr) args->lpVtbl->put_State(args, COREWEBVIEW2_PERMISSION_STATE_DEFAULT);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE scriptAdded(scriptHandler* self, HRESULT result, LPCWSTR) {
  windowsHost* owner = hostOf(self);
  if (owner != nullptr) owner->scriptSettled(result);
  return S_OK;
}

windowsHost::~windowsHost() {
  {
    std::unique_lock<std::shared_mutex> lock(hostTableLock);
    hostTable.erase(Window);
  }
  closeBrowser();
}

// Callbacks first, so nothing the runtime still delivers reaches the host;
// then the browser objects, each pointer cleared as it goes.
void windowsHost::closeBrowser() {
  detachCallback(EnvironmentHandler);
  detachCallback(ControllerHandler);
  detachCallback(WebMessageHandler);
  detachCallback(PermissionHandler);
  detachCallback(ScriptHandler);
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

browserStart windowsHost::createBrowser(const std::string& profileFolder) {
  std::optional<std::wstring> userDataFolder = toWide(profileFolder);
  EnvironmentHandler = makeCallback<environmentHandler>(environmentHandlerVtbl, this);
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

// Deactivation does nothing, minimised or not; during start-up it also keeps
// the page from taking the focus from the window the user switched to.
void windowsHost::activationChanged(bool active) {
  if (!active) {
    FocusOnReady = false;
    return;
  }
  if (AutoFocus) focusPage();
}

// A nested loop (the ready wait, a modal loop of the system) takes the
// queue's thread message and drops it; what was queued meanwhile still runs.
void windowsHost::wakeAgainIfQueued() {
  std::lock_guard<std::mutex> guard(Bridge.Lock);
  if (!Bridge.Actions.empty()) wakeUiThread();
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
  WebMessageHandler = makeCallback<webMessageHandler>(webMessageHandlerVtbl, this);
  EventRegistrationToken token{};
  result = view->lpVtbl->add_WebMessageReceived(view, WebMessageHandler, &token);
  if (FAILED(result)) failSetUp("Subscribing to web messages failed with ", result);
  WebMessageToken = token;
  PermissionHandler = makeCallback<permissionHandler>(permissionHandlerVtbl, this);
  result = view->lpVtbl->add_PermissionRequested(view, PermissionHandler, &token);
  if (FAILED(result)) failSetUp("Subscribing to permission requests failed with ", result);
  PermissionToken = token;
  BrowserReady.store(true);
  if (FocusOnReady) focusPage();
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

void windowsHost::reportTrackingSizes(MINMAXINFO& sizes) const {
  if (MinWidth > 0 && MinHeight > 0) {
    sizes.ptMinTrackSize.x = MinWidth;
    sizes.ptMinTrackSize.y = MinHeight;
  }
}

void windowsHost::setSize(int width, int height, sizeHint hint) {
  // The shell only ever sets the minimum.
  if (hint != sizeHint::minimum) return;
  LONG_PTR style = GetWindowLongPtrW(Window, GWL_STYLE);
  SetWindowLongPtrW(Window, GWL_STYLE, style | WS_THICKFRAME | WS_MAXIMIZEBOX);
  MinWidth = width;
  MinHeight = height;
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

void logScriptFailure(HRESULT result) {
  logLine("Adding a document-creation script failed with " + hex8(result));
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
  if (ScriptHandler == nullptr)
    ScriptHandler = makeCallback<scriptHandler>(scriptHandlerVtbl, this);
  HRESULT started =
      WebView->lpVtbl->AddScriptToExecuteOnDocumentCreated(WebView, text->c_str(), ScriptHandler);
  // Refused at once: no completion will come.
  if (FAILED(started)) {
    logScriptFailure(started);
    return;
  }
  ++ScriptsPending;
}

void windowsHost::runScript(const std::string& script) {
  std::optional<std::wstring> text = toWide(script);
  if (WebView != nullptr && text) WebView->lpVtbl->ExecuteScript(WebView, text->c_str(), nullptr);
}

void windowsHost::postWebMessage(const std::optional<std::string>& text) {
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

HMODULE ownModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(0, nullptr, &module);
  return module;
}

void registerWindowClass(HMODULE module) {
  HICON icon = static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = 0;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = module;
  windowClass.hIcon = icon;
  windowClass.hIconSm = icon;
  windowClass.lpszClassName = windowClassName;
  RegisterClassExW(&windowClass);  // a second registration fails harmlessly
}

}  // namespace

std::unique_ptr<host> createHost(const hostSettings& settings) {
  auto created = std::make_unique<windowsHost>();
  created->UiThread = GetCurrentThreadId();
  created->AutoFocus = settings.AutoFocus;
  HMODULE module = ownModule();
  registerWindowClass(module);

  int x = centredOrigin(GetSystemMetrics(SM_CXSCREEN), settings.Width);
  int y = centredOrigin(GetSystemMetrics(SM_CYSCREEN), settings.Height);
  createdOuterSize = {settings.Width, settings.Height};
  std::wstring title = toWide(settings.Title).value_or(std::wstring());
  created->Window =
      CreateWindowExW(0, windowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, x, y, settings.Width,
                      settings.Height, nullptr, nullptr, module, nullptr);
  {
    std::unique_lock<std::shared_mutex> lock(hostTableLock);
    hostTable[created->Window] = created.get();
  }
  appendChangeServerItem(created->Window);
  ShowWindow(created->Window, SW_SHOW);
  UpdateWindow(created->Window);
  SetFocus(created->Window);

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

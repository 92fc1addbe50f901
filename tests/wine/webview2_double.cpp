// A stand-in for the WebView2 Runtime, run under Wine. Copied beside
// Corvane.exe as WebView2Loader.dll (the library search finds it first), or
// into a registered runtime folder as EmbeddedBrowserWebView.dll (found by
// Corvane's own loader). It implements the environment, controller, web view
// and settings objects, records every call with its arguments as one JSON
// array per line, and delivers page messages on the UI thread from a script.
//
// Environment:
//   CORVANE_DOUBLE_LOG     the record file (appended)
//   CORVANE_DOUBLE_SCRIPT  page-side script, one directive per line:
//                            message TEXT     a string web message
//                            nonstring JSON   a web message that is not a string
//                            source URL       the sender of the messages that follow
//                            permission KIND  a permission request
//                            swallow          a nested loop that takes every waiting
//                                             message, as the system's modal loops do
//                            ready            create the file CORVANE_DOUBLE_READY
//                            systemmenu       record the parent window's system menu,
//                                             then the one a plain window gets
//                            close            WM_CLOSE to the parent window
//                          A line starting with "+" runs in the same timer
//                          step as the one before it.
//   CORVANE_DOUBLE_FAIL    start | environment | controller | settings |
//                          contextmenus | devtools: that step fails
//   CORVANE_DOUBLE_HOLD    controller: the controller is never created
//   CORVANE_DOUBLE_RELEASE with the hold: the controller is created once
//                          this file exists
//   CORVANE_DOUBLE_WATCH   a file whose content each Navigate record carries
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/webview2/webview2.h"
#include "tests/wine/json_text.h"

using namespace webview2;

namespace {

constexpr HRESULT startFailure = static_cast<HRESULT>(0x80070032);
constexpr HRESULT environmentFailure = static_cast<HRESULT>(0x80004005);
constexpr HRESULT controllerFailure = static_cast<HRESULT>(0x80070005);
constexpr HRESULT settingsFailure = static_cast<HRESULT>(0x80004001);

// ------------------------------------------------------------------- texts

std::string utf8(const wchar_t* text, int length = -1) {
  if (text == nullptr) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  if (length < 0 && !out.empty()) out.pop_back();  // the terminator
  return out;
}

std::wstring wide(const std::string& text) {
  int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::string variable(const wchar_t* name) {
  wchar_t value[4096];
  DWORD length = GetEnvironmentVariableW(name, value, 4096);
  return length == 0 || length >= 4096 ? std::string() : utf8(value, static_cast<int>(length));
}

std::optional<std::string> textOf(const wchar_t* text) {
  if (text == nullptr) return std::nullopt;
  return utf8(text);
}

std::pair<std::string, bool> fileContent(const std::string& path) {
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {std::string(), false};
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return {bytes, true};
}

std::string jsonField(const std::optional<std::string>& field) {
  return field ? jsonText(*field) : "null";
}

// ------------------------------------------------------------------ the record

DWORD uiThread = 0;

void record(std::initializer_list<std::optional<std::string>> fields) {
  std::string line = "[";
  for (const auto& field : fields) {
    if (line.size() > 1) line += ",";
    line += jsonField(field);
  }
  line += "]\n";
  std::string path = variable(L"CORVANE_DOUBLE_LOG");
  if (path.empty()) return;
  // Opened per line and written at once: the process may end any moment.
  HANDLE file = CreateFileW(wide(path).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

// Every call must come on the thread that created the environment.
void recordCall(std::initializer_list<std::optional<std::string>> fields) {
  if (uiThread != 0 && GetCurrentThreadId() != uiThread) record({"wrongThread", *fields.begin()});
  record(fields);
}

bool failing(const char* step) { return variable(L"CORVANE_DOUBLE_FAIL") == step; }

std::string number(long long value) { return std::to_string(value); }

std::string rectText(const RECT& r) {
  return number(r.left) + "," + number(r.top) + "," + number(r.right) + "," + number(r.bottom);
}

// --------------------------------------------------- work on the UI thread

// Completions and page-side events run one per timer tick, from the UI
// thread's own message loop, as the runtime's do.
std::deque<std::function<void()>> pending;
UINT_PTR tickTimer = 0;
bool ticking = false;

void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
  if (ticking || pending.empty()) return;
  ticking = true;
  std::function<void()> next = std::move(pending.front());
  pending.pop_front();
  next();
  ticking = false;
}

void later(std::function<void()> work) {
  pending.push_back(std::move(work));
  if (tickTimer == 0) tickTimer = SetTimer(nullptr, 0, 10, tick);
}

// ------------------------------------------------------------ object basics

template <class Interface>
struct object : Interface {
  ULONG References = 1;
  const char* Name = "";
};

template <class Interface>
HRESULT STDMETHODCALLTYPE queryObject(Interface* self, REFIID iid, void** out) {
  recordCall({"QueryInterface", static_cast<object<Interface>*>(self)->Name});
  if (IsEqualGUID(iid, Interface::Iid) || IsEqualGUID(iid, IID_IUnknown_)) {
    ++static_cast<object<Interface>*>(self)->References;
    *out = self;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

template <class Interface>
ULONG STDMETHODCALLTYPE addObjectReference(Interface* self) {
  return ++static_cast<object<Interface>*>(self)->References;
}

template <class Interface>
ULONG STDMETHODCALLTYPE releaseObject(Interface* self) {
  auto* it = static_cast<object<Interface>*>(self);
  ULONG left = --it->References;
  if (left == 0) {
    recordCall({"released", it->Name});
    delete it;
  }
  return left;
}

// A slot the program is not expected to call records itself and fails.
template <const char* Name, std::size_t Slot>
HRESULT STDMETHODCALLTYPE unexpectedSlot(void*) {
  recordCall({"unexpected", Name, number(static_cast<long long>(Slot))});
  return E_NOTIMPL;
}

template <const char* Name, class Vtbl, std::size_t... Slots>
void fillUnexpected(Vtbl& vtbl, std::index_sequence<Slots...>) {
  auto** slots = reinterpret_cast<void**>(&vtbl);
  ((slots[Slots] == nullptr
        ? void(slots[Slots] = reinterpret_cast<void*>(&unexpectedSlot<Name, Slots>))
        : void()),
   ...);
}

template <const char* Name, class Vtbl>
const Vtbl* completed(Vtbl vtbl) {
  fillUnexpected<Name>(vtbl, std::make_index_sequence<sizeof(Vtbl) / sizeof(void*)>{});
  return new Vtbl(vtbl);
}

template <class Interface>
Interface* make(const typename std::remove_pointer<decltype(Interface::lpVtbl)>::type* vtbl,
                const char* name) {
  auto* it = new object<Interface>();
  it->lpVtbl = vtbl;
  it->Name = name;
  return it;
}

// -------------------------------------------------------------- the objects

HWND parentWindow = nullptr;
std::string documentSource = "about:blank";
std::optional<std::string> senderOverride;
ICoreWebView2WebMessageReceivedEventHandler* webMessageHandler = nullptr;
ICoreWebView2PermissionRequestedEventHandler* permissionHandler = nullptr;
ICoreWebView2* theWebView = nullptr;

LPWSTR taskString(const std::string& text) {
  std::wstring w = wide(text);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(wchar_t)));
  std::copy(w.c_str(), w.c_str() + w.size() + 1, copy);
  return copy;
}

// Web message arguments: a string message, or a JSON value that is not one.
struct messageArgs : object<ICoreWebView2WebMessageReceivedEventArgs> {
  std::string Text;
  bool IsString = true;
  std::string Source;
};

HRESULT STDMETHODCALLTYPE argsSource(ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* out) {
  recordCall({"args.get_Source"});
  *out = taskString(static_cast<messageArgs*>(self)->Source);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE argsJson(ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* out) {
  recordCall({"args.get_WebMessageAsJson"});
  *out = taskString(static_cast<messageArgs*>(self)->Text);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE argsString(ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* out) {
  recordCall({"args.TryGetWebMessageAsString"});
  auto* args = static_cast<messageArgs*>(self);
  if (!args->IsString) {
    *out = nullptr;
    return E_INVALIDARG;
  }
  *out = taskString(args->Text);
  return S_OK;
}

ULONG STDMETHODCALLTYPE releaseArgs(ICoreWebView2WebMessageReceivedEventArgs* self) {
  auto* args = static_cast<messageArgs*>(self);
  ULONG left = --args->References;
  if (left == 0) delete args;
  return left;
}

constexpr char messageArgsName[] = "WebMessageReceivedEventArgs";
const ICoreWebView2WebMessageReceivedEventArgsVtbl* messageArgsVtbl =
    completed<messageArgsName>(ICoreWebView2WebMessageReceivedEventArgsVtbl{
        queryObject, addObjectReference, releaseArgs, argsSource, argsJson, argsString});

HRESULT STDMETHODCALLTYPE permissionKind(ICoreWebView2PermissionRequestedEventArgs*,
                                         COREWEBVIEW2_PERMISSION_KIND* kind) {
  recordCall({"args.get_PermissionKind"});
  *kind = COREWEBVIEW2_PERMISSION_KIND_CAMERA;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE permissionState(ICoreWebView2PermissionRequestedEventArgs*,
                                          COREWEBVIEW2_PERMISSION_STATE state) {
  recordCall({"args.put_State", number(state)});
  return S_OK;
}

constexpr char permissionArgsName[] = "PermissionRequestedEventArgs";
const ICoreWebView2PermissionRequestedEventArgsVtbl* permissionArgsVtbl =
    completed<permissionArgsName>([] {
      ICoreWebView2PermissionRequestedEventArgsVtbl vtbl{};
      vtbl.QueryInterface = queryObject;
      vtbl.AddRef = addObjectReference;
      vtbl.Release = releaseObject;
      vtbl.get_PermissionKind = permissionKind;
      vtbl.put_State = permissionState;
      return vtbl;
    }());

void deliverMessage(const std::string& text, bool isString) {
  if (webMessageHandler == nullptr) {
    record({"undeliverable", text});
    return;
  }
  auto* args = new messageArgs();
  args->lpVtbl = messageArgsVtbl;
  args->Name = messageArgsName;
  args->Text = text;
  args->IsString = isString;
  args->Source = senderOverride.value_or(documentSource);
  record({"deliver", isString ? std::optional<std::string>(text) : std::nullopt, args->Source});
  webMessageHandler->lpVtbl->Invoke(webMessageHandler, theWebView, args);
  releaseArgs(args);
}

void requestPermission(const std::string& kind) {
  record({"permission", kind});
  if (permissionHandler == nullptr) return;
  auto* args =
      make<ICoreWebView2PermissionRequestedEventArgs>(permissionArgsVtbl, permissionArgsName);
  permissionHandler->lpVtbl->Invoke(permissionHandler, theWebView, args);
  args->lpVtbl->Release(args);
}

// Takes every message waiting, as the system's move, size and menu loops do:
// thread messages found there reach no window and are lost.
void swallowWaitingMessages() {
  record({"swallow"});
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// One record per item: whose menu, position, command id, kind and text.
void recordMenu(const char* whose, HMENU menu) {
  int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    wchar_t text[256] = L"";
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    item.dwTypeData = text;
    item.cch = 256;
    GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &item);
    record({"menuItem", whose, number(position), number(item.wID),
            (item.fType & MFT_SEPARATOR) != 0 ? "separator" : "string", utf8(text)});
  }
}

void recordSystemMenus() {
  recordMenu("window", GetSystemMenu(parentWindow, FALSE));
  HWND plain = CreateWindowExW(0, L"Static", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, nullptr, nullptr);
  recordMenu("plain", GetSystemMenu(plain, FALSE));
  DestroyWindow(plain);
}

void runScriptLine(const std::string& line) {
  std::size_t space = line.find(' ');
  std::string verb = line.substr(0, space);
  std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
  if (verb == "message") {
    deliverMessage(rest, true);
  } else if (verb == "nonstring") {
    deliverMessage(rest, false);
  } else if (verb == "source") {
    senderOverride = rest;
  } else if (verb == "permission") {
    requestPermission(rest);
  } else if (verb == "swallow") {
    swallowWaitingMessages();
  } else if (verb == "systemmenu") {
    recordSystemMenus();
  } else if (verb == "ready") {
    // Start-up is over once the loop runs this; the probe waits for the file.
    record({"ready"});
    HANDLE file = CreateFileW(wide(variable(L"CORVANE_DOUBLE_READY")).c_str(), GENERIC_WRITE, 0,
                              nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  } else if (verb == "close") {
    record({"close"});
    PostMessageW(parentWindow, WM_CLOSE, 0, 0);
  } else if (!verb.empty()) {
    record({"badScriptLine", line});
  }
}

void scheduleScript() {
  std::string path = variable(L"CORVANE_DOUBLE_SCRIPT");
  if (path.empty()) return;
  auto [text, readable] = fileContent(path);
  if (!readable) {
    record({"noScript", path});
    return;
  }
  std::vector<std::vector<std::string>> steps;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line starting with "+" runs in the same step as the line before it.
    if (line.rfind("+", 0) == 0 && !steps.empty())
      steps.back().push_back(line.substr(1));
    else
      steps.push_back({line});
    start = end + 1;
  }
  for (auto& step : steps) {
    later([lines = std::move(step)] {
      for (const std::string& line : lines) runScriptLine(line);
    });
  }
}

// Settings.

HRESULT STDMETHODCALLTYPE putContextMenus(ICoreWebView2Settings*, BOOL enabled) {
  recordCall({"put_AreDefaultContextMenusEnabled", number(enabled)});
  return failing("contextmenus") ? settingsFailure : S_OK;
}

HRESULT STDMETHODCALLTYPE putDevTools(ICoreWebView2Settings*, BOOL enabled) {
  recordCall({"put_AreDevToolsEnabled", number(enabled)});
  return failing("devtools") ? settingsFailure : S_OK;
}

constexpr char settingsName[] = "Settings";
const ICoreWebView2SettingsVtbl* settingsVtbl = completed<settingsName>([] {
  ICoreWebView2SettingsVtbl vtbl{};
  vtbl.QueryInterface = queryObject;
  vtbl.AddRef = addObjectReference;
  vtbl.Release = releaseObject;
  vtbl.put_AreDevToolsEnabled = putDevTools;
  vtbl.put_AreDefaultContextMenusEnabled = putContextMenus;
  return vtbl;
}());

// Web view.

HRESULT STDMETHODCALLTYPE getSettings(ICoreWebView2*, ICoreWebView2Settings** out) {
  recordCall({"get_Settings"});
  if (failing("settings")) {
    *out = nullptr;
    return settingsFailure;
  }
  *out = make<ICoreWebView2Settings>(settingsVtbl, settingsName);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE navigate(ICoreWebView2*, LPCWSTR uri) {
  std::string watched = variable(L"CORVANE_DOUBLE_WATCH");
  std::optional<std::string> content;
  if (!watched.empty()) {
    auto [bytes, readable] = fileContent(watched);
    if (readable) content = bytes;
  }
  recordCall({"Navigate", textOf(uri), content});
  documentSource = utf8(uri);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE navigateToString(ICoreWebView2*, LPCWSTR html) {
  recordCall({"NavigateToString", textOf(html)});
  documentSource = "about:blank";
  return S_OK;
}

HRESULT STDMETHODCALLTYPE
addPermissionRequested(ICoreWebView2*, ICoreWebView2PermissionRequestedEventHandler* handler,
                       EventRegistrationToken* token) {
  recordCall({"add_PermissionRequested"});
  handler->lpVtbl->AddRef(handler);
  permissionHandler = handler;
  token->value = 2002;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE removePermissionRequested(ICoreWebView2*, EventRegistrationToken token) {
  recordCall({"remove_PermissionRequested", number(token.value)});
  if (token.value == 2002 && permissionHandler != nullptr) {
    permissionHandler->lpVtbl->Release(permissionHandler);
    permissionHandler = nullptr;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE
addScript(ICoreWebView2*, LPCWSTR script,
          ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  recordCall({"AddScriptToExecuteOnDocumentCreated", textOf(script),
              handler == nullptr ? "no handler" : "handler"});
  return S_OK;
}

HRESULT STDMETHODCALLTYPE executeScript(ICoreWebView2*, LPCWSTR script,
                                        ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  recordCall({"ExecuteScript", textOf(script), handler == nullptr ? "no handler" : "handler"});
  return S_OK;
}

HRESULT STDMETHODCALLTYPE postString(ICoreWebView2*, LPCWSTR text) {
  recordCall({"PostWebMessageAsString", textOf(text)});
  return S_OK;
}

HRESULT STDMETHODCALLTYPE
addWebMessageReceived(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventHandler* handler,
                      EventRegistrationToken* token) {
  recordCall({"add_WebMessageReceived"});
  handler->lpVtbl->AddRef(handler);
  webMessageHandler = handler;
  token->value = 1001;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE removeWebMessageReceived(ICoreWebView2*, EventRegistrationToken token) {
  recordCall({"remove_WebMessageReceived", number(token.value)});
  if (token.value == 1001 && webMessageHandler != nullptr) {
    webMessageHandler->lpVtbl->Release(webMessageHandler);
    webMessageHandler = nullptr;
  }
  return S_OK;
}

constexpr char webViewName[] = "WebView";
const ICoreWebView2Vtbl* webViewVtbl = completed<webViewName>([] {
  ICoreWebView2Vtbl vtbl{};
  vtbl.QueryInterface = queryObject;
  vtbl.AddRef = addObjectReference;
  vtbl.Release = releaseObject;
  vtbl.get_Settings = getSettings;
  vtbl.Navigate = navigate;
  vtbl.NavigateToString = navigateToString;
  vtbl.add_PermissionRequested = addPermissionRequested;
  vtbl.remove_PermissionRequested = removePermissionRequested;
  vtbl.AddScriptToExecuteOnDocumentCreated = addScript;
  vtbl.ExecuteScript = executeScript;
  vtbl.PostWebMessageAsString = postString;
  vtbl.add_WebMessageReceived = addWebMessageReceived;
  vtbl.remove_WebMessageReceived = removeWebMessageReceived;
  return vtbl;
}());

// Controller.

HRESULT STDMETHODCALLTYPE putBounds(ICoreWebView2Controller*, RECT bounds) {
  RECT client{};
  GetClientRect(parentWindow, &client);
  recordCall({"put_Bounds", rectText(bounds), rectText(client)});
  return S_OK;
}

HRESULT STDMETHODCALLTYPE moveFocus(ICoreWebView2Controller*,
                                    COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  recordCall({"MoveFocus", number(reason)});
  return S_OK;
}

HRESULT STDMETHODCALLTYPE parentMoved(ICoreWebView2Controller*) {
  recordCall({"NotifyParentWindowPositionChanged"});
  return S_OK;
}

HRESULT STDMETHODCALLTYPE closeController(ICoreWebView2Controller*) {
  recordCall({"Close"});
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getWebView(ICoreWebView2Controller*, ICoreWebView2** out) {
  recordCall({"get_CoreWebView2"});
  theWebView->lpVtbl->AddRef(theWebView);
  *out = theWebView;
  return S_OK;
}

constexpr char controllerName[] = "Controller";
const ICoreWebView2ControllerVtbl* controllerVtbl = completed<controllerName>([] {
  ICoreWebView2ControllerVtbl vtbl{};
  vtbl.QueryInterface = queryObject;
  vtbl.AddRef = addObjectReference;
  vtbl.Release = releaseObject;
  vtbl.put_Bounds = putBounds;
  vtbl.MoveFocus = moveFocus;
  vtbl.NotifyParentWindowPositionChanged = parentMoved;
  vtbl.Close = closeController;
  vtbl.get_CoreWebView2 = getWebView;
  return vtbl;
}());

// Environment.

std::string windowClassOf(HWND window) {
  wchar_t name[256] = L"";
  GetClassNameW(window, name, 256);
  return utf8(name);
}

std::string windowTitleOf(HWND window) {
  wchar_t title[256] = L"";
  GetWindowTextW(window, title, 256);
  return utf8(title);
}

void completeController(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  if (failing("controller")) {
    record({"controllerCompleted", "failure"});
    handler->lpVtbl->Invoke(handler, controllerFailure, nullptr);
  } else {
    theWebView = make<ICoreWebView2>(webViewVtbl, webViewName);
    auto* controller = make<ICoreWebView2Controller>(controllerVtbl, controllerName);
    record({"controllerCompleted", "success"});
    handler->lpVtbl->Invoke(handler, S_OK, controller);
    controller->lpVtbl->Release(controller);  // the program holds its own reference
    scheduleScript();
  }
  handler->lpVtbl->Release(handler);
}

// Looks for the file once a tick, so the program stays in its ready wait.
void completeWhenReleased(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler,
                          const std::string& release) {
  later([handler, release] {
    if (GetFileAttributesW(wide(release).c_str()) == INVALID_FILE_ATTRIBUTES)
      completeWhenReleased(handler, release);
    else
      completeController(handler);
  });
}

HRESULT STDMETHODCALLTYPE
createController(ICoreWebView2Environment*, HWND parent,
                 ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  recordCall({"CreateCoreWebView2Controller", windowClassOf(parent), windowTitleOf(parent)});
  parentWindow = parent;
  if (variable(L"CORVANE_DOUBLE_HOLD") == "controller") {
    std::string release = variable(L"CORVANE_DOUBLE_RELEASE");
    if (release.empty()) return S_OK;  // never created
    handler->lpVtbl->AddRef(handler);
    completeWhenReleased(handler, release);
    return S_OK;
  }
  handler->lpVtbl->AddRef(handler);
  later([handler] { completeController(handler); });
  return S_OK;
}

constexpr char environmentName[] = "Environment";
const ICoreWebView2EnvironmentVtbl* environmentVtbl = completed<environmentName>([] {
  ICoreWebView2EnvironmentVtbl vtbl{};
  vtbl.QueryInterface = queryObject;
  vtbl.AddRef = addObjectReference;
  vtbl.Release = releaseObject;
  vtbl.CreateCoreWebView2Controller = createController;
  return vtbl;
}());

// Which apartment the calling thread is in, without changing it.
std::string apartmentOfCaller() {
  HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (result == RPC_E_CHANGED_MODE) return "mta";
  if (SUCCEEDED(result)) CoUninitialize();
  return result == S_FALSE ? "sta" : "none";
}

std::string ownPath() {
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ownPath), &self);
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(self, path, MAX_PATH);
  return utf8(path);
}

HRESULT startEnvironment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  uiThread = GetCurrentThreadId();
  record({"apartment", apartmentOfCaller()});
  if (failing("start")) return startFailure;
  handler->lpVtbl->AddRef(handler);
  later([handler] {
    if (failing("environment")) {
      record({"environmentCompleted", "failure"});
      handler->lpVtbl->Invoke(handler, environmentFailure, nullptr);
    } else {
      auto* environment = make<ICoreWebView2Environment>(environmentVtbl, environmentName);
      record({"environmentCompleted", "success"});
      handler->lpVtbl->Invoke(handler, S_OK, environment);
      environment->lpVtbl->Release(environment);
    }
    handler->lpVtbl->Release(handler);
  });
  return S_OK;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, void* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  record({"CreateCoreWebView2EnvironmentWithOptions", ownPath(), textOf(browserExecutableFolder),
          textOf(userDataFolder), environmentOptions == nullptr ? "no options" : "options"});
  return startEnvironment(handler);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool alwaysTrue, std::int32_t runtimeKind, PCWSTR userDataFolder, void* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  record({"CreateWebViewEnvironmentWithOptionsInternal", ownPath(), alwaysTrue ? "true" : "false",
          number(runtimeKind), textOf(userDataFolder),
          environmentOptions == nullptr ? "no options" : "options"});
  return startEnvironment(handler);
}

// A stand-in for the WebView2 Runtime, run under Wine. Copied beside
// Corvane.exe as WebView2Loader.dll (the library search finds it first), or
// into a registered runtime folder as EmbeddedBrowserWebView.dll (found by
// Corvane's own loader). It implements the environment, controller, web view
// and settings objects, records every call with its arguments as one JSON
// array per line, and delivers page messages on the UI thread from a script.
//
// It is as strict as the real runtime where Corvane could get it wrong:
// - completions and events come later, from messages it posts to a window of
//   its own on the UI thread, never inside the call that asked for them, and
//   never inside one another;
// - every object it hands out is counted; a call or a release after the last
//   release is recorded ("usedAfterRelease", "overReleased") and so is every
//   object still held when the process ends ("leaked"); every handler it
//   keeps is asked for its interface first, and released by the end
//   ("handlerNotReleased");
// - a document-creation script is in effect only once its registration has
//   completed; a navigation before that is recorded ("missingScripts");
// - teardown: the controller is closed while its parent window exists
//   ("closedWithoutParent"), the host has let go of its handlers before it
//   removes them or closes ("handlerStillAttached"), the process does not run
//   its exit handlers while a completion or event is being delivered
//   ("exitInsideCallback").
//
// Environment:
//   CORVANE_DOUBLE_LOG     the record file (appended)
//   CORVANE_DOUBLE_SCRIPT  page-side script, one directive per line:
//                            message TEXT     a string web message
//                            nonstring JSON   a web message that is not a string
//                            source URL       the sender of the messages that follow
//                            pagecall METHOD PARAMS  what the binding script sends from
//                                             the current document: the next call
//                                             number, and the key a page shown as
//                                             text sets for itself, if it sets one
//                            permission KIND  a permission request
//                            certerror URL    the runtime could not verify the
//                                             certificate of the server at URL
//                            leave URL        the page sends the window to URL: the
//                                             navigation starts (NavigationStarting)
//                            arrive           the document of that navigation comes
//                                             (ContentLoading, NavigationCompleted)
//                            swallow          a nested loop that takes every waiting
//                                             message, as the system's modal loops do
//                            sizemove         the same between WM_ENTERSIZEMOVE and
//                                             WM_EXITSIZEMOVE, as a drag of the window
//                            menuloop         the same between WM_ENTERMENULOOP and
//                                             WM_EXITMENULOOP, as an open menu
//                            ready            create the file CORVANE_DOUBLE_READY
//                            systemmenu       record the parent window's system menu,
//                                             then the one a plain window gets
//                            close            WM_CLOSE to the parent window
//                            processfailed KIND  ProcessFailed with KIND browser, render,
//                                             unresponsive, gpu or frame; after browser,
//                                             every object of that browser fails its
//                                             calls with ERROR_INVALID_STATE (releases
//                                             and handler removals excepted) and a new
//                                             environment and controller can be made
//                            beforeunload stay|leave  the page has unsaved work from now
//                                             on, and the user answers the program's
//                                             leave question so
//                            answered         the steps after it wait until a leave
//                                             question has been answered
//                            shown            the steps after it wait until the next
//                                             document starts (Navigate, NavigateToString,
//                                             Reload)
//                            hang             the page's scripts never finish from now on
//                            windowclose      the page calls window.close()
//                            fullscreen on|off  an element enters or leaves full screen
//                            minimise         the window is minimised, as by the user
//                            restore          the window is restored, as by the user
//                            windowrect       records the window's outer rectangle and
//                                             whether it has a caption
//                            pause MS         the next step comes MS later
//                          A line starting with "+" runs in the same step as the
//                          one before it; each step is posted once the one
//                          before it has run.
//   CORVANE_DOUBLE_FAIL    start | environment | controller | settings |
//                          restart (the environment of a browser made after
//                          an exit) |
//                          contextmenus | devtools: that step fails;
//                          certificates: an older runtime, without
//                          ICoreWebView2_14 and its certificate reports;
//                          script: registering the script that sets QVDesktop fails
//   CORVANE_DOUBLE_HOLD    controller: the controller is never created
//   CORVANE_DOUBLE_RELEASE with the hold: the controller is created once
//                          this file exists
//   CORVANE_DOUBLE_BEFORE  "environment MESSAGE" or "controller MESSAGE": posted to
//                          the host window just before that completion is posted,
//                          so the completion is already queued when the window
//                          takes it. MESSAGE: close (WM_CLOSE) or deactivate
//                          (WM_ACTIVATE, WA_INACTIVE)
//   CORVANE_DOUBLE_WATCH   a file whose content each Navigate record carries
#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/webview2/webview2.h"
#include "shell/webview2/webview2_certificates.h"
#include "shell/webview2/webview2_navigation.h"
#include "tests/wine/json_text.h"

using namespace webview2;

namespace {

constexpr HRESULT startFailure = static_cast<HRESULT>(0x80070032);
constexpr HRESULT environmentFailure = static_cast<HRESULT>(0x80004005);
constexpr HRESULT controllerFailure = static_cast<HRESULT>(0x80070005);
constexpr HRESULT settingsFailure = static_cast<HRESULT>(0x80004001);
constexpr HRESULT scriptFailure = static_cast<HRESULT>(0x80004005);
constexpr HRESULT noSuchWindow = static_cast<HRESULT>(0x80070578);  // ERROR_INVALID_WINDOW_HANDLE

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

std::string hex8(HRESULT code) {
  char text[9];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(code));
  return text;
}

std::string rectText(const RECT& r) {
  return number(r.left) + "," + number(r.top) + "," + number(r.right) + "," + number(r.bottom);
}

// ------------------------------------------------------ calls into the host

// How deep the double is inside a handler of the host; the process's exit
// handlers must never run while it is above 0.
int deliveryDepth = 0;

void CDECL exitHandlersRun() {
  if (deliveryDepth > 0) record({"exitInsideCallback"});
}

// Registered in the C runtime's own table, the one exit() runs and
// ExitProcess does not.
void watchExitHandlers() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  using atexitEntry = int(CDECL*)(void(CDECL*)());
  HMODULE runtime = GetModuleHandleW(L"msvcrt.dll");
  auto entry = reinterpret_cast<atexitEntry>(
      reinterpret_cast<void (*)()>(GetProcAddress(runtime, "atexit")));
  if (entry == nullptr || entry(exitHandlersRun) != 0) record({"noExitWatch"});
}

// The handlers the double keeps, each with the one reference it took.
struct heldHandler {
  IUnknown* Handler;
  const char* Name;
};
// Never destroyed: read while the process ends.
std::vector<heldHandler>& heldHandlers = *new std::vector<heldHandler>();

constexpr GUID unknownIid = {
    0x1C2B3A49, 0x0D1E, 0x4F5A, {0x9B, 0x8C, 0x7D, 0x6E, 0x5F, 0x40, 0x31, 0x22}};

// Takes a reference on a handler the host gave, after checking that it
// answers QueryInterface as COM objects must and that the host holds its own.
template <class Handler>
void keepHandler(Handler* handler, const char* name) {
  auto* unknown = reinterpret_cast<IUnknown*>(handler);
  void* other = reinterpret_cast<void*>(1);
  if (unknown->QueryInterface(unknownIid, &other) != E_NOINTERFACE || other != nullptr)
    record({"badQueryInterface", name});
  void* asUnknown = nullptr;
  if (FAILED(unknown->QueryInterface(IID_IUnknown_, &asUnknown)) || asUnknown == nullptr) {
    record({"badQueryInterface", name});
  } else {
    static_cast<IUnknown*>(asUnknown)->Release();
  }
  ULONG count = unknown->AddRef();
  if (count < 2) record({"handlerNotHeldByCaller", name});
  heldHandlers.push_back({unknown, name});
}

template <class Handler>
void dropHandler(Handler* handler) {
  auto* unknown = reinterpret_cast<IUnknown*>(handler);
  auto found = std::find_if(heldHandlers.begin(), heldHandlers.end(),
                            [unknown](const heldHandler& h) { return h.Handler == unknown; });
  if (found == heldHandlers.end()) return;
  heldHandlers.erase(found);
  unknown->Release();
}

// The references the host still holds on a handler the double keeps.
ULONG hostReferences(IUnknown* handler) {
  handler->AddRef();
  return handler->Release() - 1;
}

// At teardown the host lets go of its handlers before it removes or closes
// anything, so that nothing the runtime still delivers can reach it.
void checkDetached(IUnknown* handler, const char* name) {
  if (hostReferences(handler) > 0) record({"handlerStillAttached", name});
}

// Calls a handler through the interface it answers for, as the runtime does.
template <class Handler, class... Args>
void deliver(Handler* handler, const char* name, Args... args) {
  Handler* asked = nullptr;
  auto* unknown = reinterpret_cast<IUnknown*>(handler);
  if (FAILED(unknown->QueryInterface(Handler::Iid, reinterpret_cast<void**>(&asked))) ||
      asked == nullptr) {
    record({"handlerRefused", name});
    return;
  }
  ++deliveryDepth;
  asked->lpVtbl->Invoke(asked, args...);
  --deliveryDepth;
  asked->lpVtbl->Release(asked);
}

// --------------------------------------------------- work on the UI thread

// Completions and page-side events wait in this list; each is run from a
// message the double posts to its own window on the UI thread, as the
// runtime's are, one at a time and never inside another.
constexpr UINT workMessage = WM_APP + 0x100;
constexpr UINT markMessage = WM_APP + 0x101;
std::deque<std::function<void()>> pending;
HWND workWindow = nullptr;
bool working = false;

LRESULT CALLBACK workProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != workMessage) return DefWindowProcW(window, message, wParam, lParam);
  if (working) {
    // Taken by a nested loop inside a delivery: comes again after it.
    PostMessageW(workWindow, workMessage, 0, 0);
    return 0;
  }
  if (pending.empty()) return 0;
  working = true;
  std::function<void()> next = std::move(pending.front());
  pending.pop_front();
  next();
  working = false;
  return 0;
}

void makeWorkWindow() {
  if (workWindow != nullptr) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = workProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"CorvaneDoubleWork";
  RegisterClassExW(&windowClass);
  workWindow = CreateWindowExW(0, L"CorvaneDoubleWork", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
}

void later(std::function<void()> work) {
  pending.push_back(std::move(work));
  PostMessageW(workWindow, workMessage, 0, 0);
}

// Ahead of whatever waits already, as the next thing the runtime does.
void next(std::function<void()> work) {
  pending.push_front(std::move(work));
  PostMessageW(workWindow, workMessage, 0, 0);
}

// ------------------------------------------------------------ object basics

// Every object handed out: the interface's vtable pointer, then its count and
// name. After the last release it stays, with a vtable that records any
// further use, so a release too many is seen instead of crashing.
template <class Interface>
struct object : Interface {
  ULONG References = 1;
  const char* Name = "";
  int Browser = 0;  // the browser process it belongs to
};

struct objectHeader {
  const void* Vtbl;
  ULONG References;
  const char* Name;
  int Browser;
};

// The browser process objects are made for now, and the last one that
// exited: every object of an exited one refuses its calls.
int currentBrowser = 1;
int exitedBrowser = 0;

std::vector<objectHeader*>& madeObjects = *new std::vector<objectHeader*>();

objectHeader* headerOf(void* self) { return static_cast<objectHeader*>(self); }

template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE deadSlot(void* self) {
  record({Slot == 2 ? "overReleased" : "usedAfterRelease", headerOf(self)->Name,
          number(static_cast<long long>(Slot))});
  return Slot == 1 || Slot == 2 ? 0 : E_UNEXPECTED;
}

template <std::size_t... Slots>
const void* const* deadVtblOf(std::index_sequence<Slots...>) {
  static const void* const slots[] = {reinterpret_cast<const void*>(&deadSlot<Slots>)...};
  return slots;
}

// The largest interface here, ICoreWebView2_14, has 109 slots.
const void* const* deadVtbl = deadVtblOf(std::make_index_sequence<112>{});

template <class Interface>
HRESULT STDMETHODCALLTYPE queryObject(Interface* self, REFIID iid, void** out) {
  recordCall({"QueryInterface", static_cast<object<Interface>*>(self)->Name});
  if (out == nullptr) return E_POINTER;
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

// What an object takes with it when its last reference goes.
void letGoWith(objectHeader* gone);

template <class Interface>
ULONG STDMETHODCALLTYPE releaseObject(Interface* self) {
  auto* it = static_cast<object<Interface>*>(self);
  ULONG left = --it->References;
  if (left == 0) {
    recordCall({"released", it->Name});
    letGoWith(headerOf(it));
    it->lpVtbl = reinterpret_cast<decltype(it->lpVtbl)>(deadVtbl);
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

template <class Made>
Made* track(Made* it) {
  madeObjects.push_back(headerOf(it));
  return it;
}

template <class Interface>
Interface* make(const typename std::remove_pointer<decltype(Interface::lpVtbl)>::type* vtbl,
                const char* name) {
  auto* it = new object<Interface>();
  it->lpVtbl = vtbl;
  it->Name = name;
  it->Browser = currentBrowser;
  return track(it);
}

// At the end of the process: whatever is still held was never let go.
void reportWhatIsStillHeld() {
  for (objectHeader* it : madeObjects)
    if (it->References > 0) record({"leaked", it->Name, number(it->References)});
  for (const heldHandler& held : heldHandlers) record({"handlerNotReleased", held.Name});
}

// -------------------------------------------------------------- the objects

HWND parentWindow = nullptr;
bool closed = false;  // the controller was closed
std::string documentSource = "about:blank";
std::string documentText;  // the page text of the current document, if it is one
int documentCalls = 0;     // calls its binding script has numbered
std::optional<std::string> senderOverride;
ICoreWebView2WebMessageReceivedEventHandler* webMessageHandler = nullptr;
ICoreWebView2PermissionRequestedEventHandler* permissionHandler = nullptr;
ICoreWebView2ProcessFailedEventHandler* processFailedHandler = nullptr;
ICoreWebView2WindowCloseRequestedEventHandler* windowCloseHandler = nullptr;
ICoreWebView2ContainsFullScreenElementChangedEventHandler* fullScreenHandler = nullptr;
ICoreWebView2ServerCertificateErrorDetectedEventHandler* certificateHandler = nullptr;
ICoreWebView2NavigationStartingEventHandler* startingHandler = nullptr;
ICoreWebView2ContentLoadingEventHandler* loadingHandler = nullptr;
ICoreWebView2NavigationCompletedEventHandler* completedHandler = nullptr;
std::uint64_t lastNavigation = 0;  // the id of the latest navigation
// Where the page sent the window ("leave"), until its document comes.
std::optional<std::string> leavingFor;
ICoreWebView2* theWebView = nullptr;
ICoreWebView2Environment* theEnvironment = nullptr;
ICoreWebView2Controller* theController = nullptr;
// Each controller holds its web view until it goes.
std::vector<std::pair<objectHeader*, ICoreWebView2*>>& viewsOfControllers =
    *new std::vector<std::pair<objectHeader*, ICoreWebView2*>>();
bool fullScreenElement = false;
// From "beforeunload": the page has unsaved work, and how the user answers
// the leave question.
bool unsavedWork = false;
std::string leaveAnswer;
// From "hang": the page's scripts never finish; their handlers wait here.
bool pageHung = false;
std::vector<ICoreWebView2ExecuteScriptCompletedHandler*>& hungScripts =
    *new std::vector<ICoreWebView2ExecuteScriptCompletedHandler*>();
ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* heldControllerHandler = nullptr;

// Document-creation scripts registered, and those whose registration has
// completed (successfully or not): only those are in effect.
int scriptsAdded = 0;
int scriptsSettled = 0;

constexpr HRESULT invalidState = static_cast<HRESULT>(0x8007139F);  // ERROR_INVALID_STATE

bool exited(const void* self) {
  return headerOf(const_cast<void*>(self))->Browser <= exitedBrowser;
}

// A call on the browser after the controller was closed fails, as it does
// on the real control; one on the objects of a browser whose process exited
// fails with ERROR_INVALID_STATE.
HRESULT browserCall(const void* self, std::initializer_list<std::optional<std::string>> fields) {
  recordCall(fields);
  if (exited(self)) {
    record({"calledExitedBrowser", *fields.begin()});
    return invalidState;
  }
  if (closed) record({"calledAfterClose", *fields.begin()});
  return closed ? E_UNEXPECTED : S_OK;
}

// Registering and removing an event handler of the web view; removing one
// of an exited browser succeeds and does nothing, its handlers are gone.
template <class Handler>
HRESULT addHandler(const void* self, const char* call, const char* name, Handler*& slot,
                   Handler* handler, EventRegistrationToken* token, long long value) {
  if (HRESULT result = browserCall(self, {call}); FAILED(result)) return result;
  keepHandler(handler, name);
  slot = handler;
  token->value = value;
  return S_OK;
}

template <class Handler>
HRESULT removeHandler(const void* self, const char* call, const char* name, Handler*& slot,
                      EventRegistrationToken token, long long value) {
  recordCall({call, number(token.value)});
  if (exited(self)) return S_OK;
  if (closed) record({"calledAfterClose", call});
  if (closed) return E_UNEXPECTED;
  if (token.value == value && slot != nullptr) {
    checkDetached(reinterpret_cast<IUnknown*>(slot), name);
    dropHandler(slot);
    slot = nullptr;
  }
  return S_OK;
}

// The runtime lets go of every event handler when the controller closes,
// itself or with its browser process.
void dropEventHandlers() {
  auto drop = [](auto*& slot) {
    if (slot != nullptr) dropHandler(slot);
    slot = nullptr;
  };
  drop(webMessageHandler);
  drop(permissionHandler);
  drop(processFailedHandler);
  drop(windowCloseHandler);
  drop(fullScreenHandler);
  drop(certificateHandler);
  drop(startingHandler);
  drop(loadingHandler);
  drop(completedHandler);
  for (auto* handler : hungScripts) dropHandler(handler);
  hungScripts.clear();
}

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
  if (left == 0) {
    // Kept like every object, without its text: a flood makes thousands.
    std::string().swap(args->Text);
    args->lpVtbl = reinterpret_cast<decltype(args->lpVtbl)>(deadVtbl);
  }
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
  track(args);
  record({"deliver", isString ? std::optional<std::string>(text) : std::nullopt, args->Source});
  deliver(webMessageHandler, "WebMessageReceived", theWebView,
          static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args));
  releaseArgs(args);
}

struct certificateArgs : object<ICoreWebView2ServerCertificateErrorDetectedEventArgs> {
  std::string Uri;
};

HRESULT STDMETHODCALLTYPE certificateUri(ICoreWebView2ServerCertificateErrorDetectedEventArgs* self,
                                         LPWSTR* out) {
  recordCall({"args.get_RequestUri"});
  *out = taskString(static_cast<certificateArgs*>(self)->Uri);
  return S_OK;
}

constexpr char certificateArgsName[] = "ServerCertificateErrorDetectedEventArgs";
const ICoreWebView2ServerCertificateErrorDetectedEventArgsVtbl* certificateArgsVtbl =
    completed<certificateArgsName>([] {
      ICoreWebView2ServerCertificateErrorDetectedEventArgsVtbl vtbl{};
      vtbl.QueryInterface = queryObject;
      vtbl.AddRef = addObjectReference;
      vtbl.Release = releaseObject;
      vtbl.get_RequestUri = certificateUri;
      return vtbl;
    }());

// The action is left as it is: the runtime's own warning page.
void reportCertificateError(const std::string& uri) {
  record({"certificateError", uri});
  if (certificateHandler == nullptr) return;
  auto* args = new certificateArgs();
  args->lpVtbl = certificateArgsVtbl;
  args->Name = certificateArgsName;
  args->Uri = uri;
  track(args);
  deliver(certificateHandler, "ServerCertificateErrorDetected", theWebView,
          static_cast<ICoreWebView2ServerCertificateErrorDetectedEventArgs*>(args));
  args->lpVtbl->Release(args);
}

// The main frame's navigation events; each args object says only its id.
template <class Args>
struct navigationArgs : object<Args> {
  std::uint64_t Id = 0;
};

template <class Args>
HRESULT STDMETHODCALLTYPE navigationIdOf(Args* self, std::uint64_t* out) {
  *out = static_cast<navigationArgs<Args>*>(self)->Id;
  return S_OK;
}

template <class Args, const char* Name>
const auto* navigationArgsVtbl = completed<Name>([] {
  typename std::remove_const<typename std::remove_pointer<decltype(Args::lpVtbl)>::type>::type
      vtbl{};
  vtbl.QueryInterface = queryObject;
  vtbl.AddRef = addObjectReference;
  vtbl.Release = releaseObject;
  vtbl.get_NavigationId = navigationIdOf<Args>;
  return vtbl;
}());

constexpr char startingArgsName[] = "NavigationStartingEventArgs";
constexpr char loadingArgsName[] = "ContentLoadingEventArgs";
constexpr char completedArgsName[] = "NavigationCompletedEventArgs";

template <class Args, const char* Name, class Handler>
void raiseNavigationEvent(Handler* handler, const char* event, std::uint64_t id) {
  record({event, number(static_cast<long long>(id))});
  if (handler == nullptr) return;
  auto* args = new navigationArgs<Args>();
  args->lpVtbl = navigationArgsVtbl<Args, Name>;
  args->Name = Name;
  args->Id = id;
  track(args);
  deliver(handler, event, theWebView, static_cast<Args*>(args));
  args->lpVtbl->Release(args);
}

void navigationStarts(std::uint64_t id) {
  raiseNavigationEvent<ICoreWebView2NavigationStartingEventArgs, startingArgsName>(
      startingHandler, "NavigationStarting", id);
}

void contentLoads(std::uint64_t id) {
  raiseNavigationEvent<ICoreWebView2ContentLoadingEventArgs, loadingArgsName>(loadingHandler,
                                                                              "ContentLoading", id);
}

void navigationCompletes(std::uint64_t id) {
  raiseNavigationEvent<ICoreWebView2NavigationCompletedEventArgs, completedArgsName>(
      completedHandler, "NavigationCompleted", id);
}

// What the runtime raises for a navigation the program asked for, one event
// at a time: the new document comes before anything the script has it send.
void raiseNavigationEventsLater() {
  std::uint64_t id = ++lastNavigation;
  next([id] { contentLoads(id); });
  next([id] { navigationStarts(id); });
  later([id] { navigationCompletes(id); });
}

void requestPermission(const std::string& kind) {
  record({"permission", kind});
  if (permissionHandler == nullptr) return;
  auto* args =
      make<ICoreWebView2PermissionRequestedEventArgs>(permissionArgsVtbl, permissionArgsName);
  deliver(permissionHandler, "PermissionRequested", theWebView, args);
  args->lpVtbl->Release(args);
}

COREWEBVIEW2_PROCESS_FAILED_KIND failedKind =
    COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;

HRESULT STDMETHODCALLTYPE processFailedKind(ICoreWebView2ProcessFailedEventArgs*,
                                            COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
  recordCall({"args.get_ProcessFailedKind"});
  *kind = failedKind;
  return S_OK;
}

constexpr char processFailedArgsName[] = "ProcessFailedEventArgs";
const ICoreWebView2ProcessFailedEventArgsVtbl* processFailedArgsVtbl =
    completed<processFailedArgsName>(ICoreWebView2ProcessFailedEventArgsVtbl{
        queryObject, addObjectReference, releaseObject, processFailedKind});

// "processfailed KIND". The browser process's exit closes the controller
// before the event comes (the harsher reading): every object of that browser
// refuses its calls from then on, and its handlers are let go after it.
void failProcess(const std::string& kind) {
  struct named {
    const char* Name;
    COREWEBVIEW2_PROCESS_FAILED_KIND Kind;
  };
  const named kinds[] = {
      {"browser", COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED},
      {"render", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED},
      {"unresponsive", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE},
      {"frame", COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED},
      {"gpu", COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED},
  };
  const named* found = nullptr;
  for (const named& k : kinds)
    if (kind == k.Name) found = &k;
  if (found == nullptr) {
    record({"badScriptLine", "processfailed " + kind});
    return;
  }
  record({"processfailed", kind});
  failedKind = found->Kind;
  bool browser = found->Kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  if (browser) exitedBrowser = currentBrowser;
  // The page's process is replaced by a new one showing an error page.
  if (found->Kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) documentCalls = 0;
  if (processFailedHandler == nullptr) {
    record({"undeliverable", "processfailed " + kind});
  } else {
    auto* args =
        make<ICoreWebView2ProcessFailedEventArgs>(processFailedArgsVtbl, processFailedArgsName);
    deliver(processFailedHandler, "ProcessFailed", theWebView, args);
    args->lpVtbl->Release(args);
  }
  if (browser) dropEventHandlers();
}

// Events the page raises that carry no arguments of their own.
template <class Handler>
void raisePageEvent(Handler* handler, const char* name) {
  if (handler == nullptr) {
    record({"undeliverable", name});
    return;
  }
  deliver(handler, name, theWebView, static_cast<IUnknown*>(nullptr));
}

void recordWindowRect() {
  RECT outer{};
  GetWindowRect(parentWindow, &outer);
  bool caption = (GetWindowLongPtrW(parentWindow, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
  record({"windowrect", rectText(outer), caption ? "caption" : "nocaption"});
}

// ------------------------------------------------- the user's leave answer

// The leave question is a message box of the program's, owned by its
// window; the double answers it as "beforeunload" said, once it is up.
std::string answerDue;
int answersGiven = 0;
int answersAwaited = 0;
std::shared_ptr<std::deque<std::vector<std::string>>> stepsAwaitingAnswer;

void runSteps(std::shared_ptr<std::deque<std::vector<std::string>>> steps);

BOOL CALLBACK matchOwnedBox(HWND window, LPARAM found) {
  wchar_t name[16] = L"";
  GetClassNameW(window, name, 16);
  if (std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

BOOL CALLBACK collectChild(HWND child, LPARAM found) {
  reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
  return TRUE;
}

std::string windowText(HWND window) {
  wchar_t text[1024] = L"";
  GetWindowTextW(window, text, 1024);
  return utf8(text);
}

void CALLBACK answerWhenAsked(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), matchOwnedBox, reinterpret_cast<LPARAM>(&box));
  if (box == nullptr) return;
  KillTimer(nullptr, timer);
  std::vector<HWND> children;
  EnumChildWindows(box, collectChild, reinterpret_cast<LPARAM>(&children));
  std::string text;
  std::vector<HWND> buttons;
  for (HWND child : children) {
    wchar_t kind[16] = L"";
    GetClassNameW(child, kind, 16);
    if (_wcsicmp(kind, L"Button") == 0) {
      buttons.push_back(child);
    } else if (_wcsicmp(kind, L"Static") == 0) {
      text += windowText(child);
    }
  }
  std::string first = buttons.size() > 0 ? windowText(buttons[0]) : std::string();
  std::string second = buttons.size() > 1 ? windowText(buttons[1]) : std::string();
  record({"leaveQuestion", windowText(box), text, first, second,
          GetWindow(box, GW_OWNER) == parentWindow ? "owned" : "not owned"});
  const char* wanted = answerDue == "stay" ? "Stay" : "Leave";
  for (HWND button : buttons) {
    if (windowText(button).find(wanted) == std::string::npos) continue;
    record({"leaveAnswered", answerDue});
    PostMessageW(button, BM_CLICK, 0, 0);
  }
  ++answersGiven;
  if (stepsAwaitingAnswer) {
    ++answersAwaited;
    runSteps(std::move(stepsAwaitingAnswer));
  }
}

void answerLeaveQuestionAs(const std::string& answer) {
  answerDue = answer;
  SetTimer(nullptr, 0, 20, answerWhenAsked);
}

std::shared_ptr<std::deque<std::vector<std::string>>> stepsPaused;

// "shown": the steps after it wait until a document starts.
std::shared_ptr<std::deque<std::vector<std::string>>> stepsAwaitingPage;

void documentStarted() {
  if (stepsAwaitingPage) later([steps = std::move(stepsAwaitingPage)] { runSteps(steps); });
}

void CALLBACK endPause(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (stepsPaused) runSteps(std::move(stepsPaused));
}

// Takes every message that was waiting when it began, as the system's move,
// size and menu loops do: thread messages found there reach no window and
// are lost.
void swallowWaitingMessages() {
  record({"swallow"});
  PostMessageW(workWindow, markMessage, 0, 0);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd == workWindow && message.message == markMessage) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  PostQuitMessage(static_cast<int>(message.wParam));  // for the loop outside
}

void modalLoop(UINT enter, UINT exit) {
  SendMessageW(parentWindow, enter, 0, 0);
  swallowWaitingMessages();
  SendMessageW(parentWindow, exit, 0, 0);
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

// The key the current page text gives window._rpc.page, as its script
// would; empty when it sets none.
std::string pageKeyOfDocument() {
  const std::string start = "var key = \"";
  std::size_t at = documentText.find(start);
  if (at == std::string::npos) return std::string();
  at += start.size();
  std::size_t end = documentText.find('"', at);
  return end == std::string::npos ? std::string() : documentText.substr(at, end - at);
}

// {"id":N,"method":M,"params":P} and, from a page with a key, "page":K, as
// JSON.stringify writes the binding script's object.
std::string pageCallMessage(const std::string& rest) {
  std::size_t space = rest.find(' ');
  std::string method = rest.substr(0, space);
  std::string params = space == std::string::npos ? "[]" : rest.substr(space + 1);
  std::string message = "{\"id\":" + std::to_string(++documentCalls) + ",\"method\":\"" + method +
                        "\",\"params\":" + params;
  std::string key = pageKeyOfDocument();
  if (!key.empty()) message += ",\"page\":\"" + key + "\"";
  return message + "}";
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
  } else if (verb == "pagecall") {
    deliverMessage(pageCallMessage(rest), true);
  } else if (verb == "leave") {
    leavingFor = rest;
    navigationStarts(++lastNavigation);
  } else if (verb == "arrive" && leavingFor) {
    documentSource = *leavingFor;
    documentText.clear();
    documentCalls = 0;
    leavingFor.reset();
    contentLoads(lastNavigation);
    navigationCompletes(lastNavigation);
  } else if (verb == "certerror") {
    reportCertificateError(rest);
  } else if (verb == "permission") {
    requestPermission(rest);
  } else if (verb == "swallow") {
    swallowWaitingMessages();
  } else if (verb == "systemmenu") {
    recordSystemMenus();
  } else if (verb == "sizemove") {
    record({"sizemove"});
    modalLoop(WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE);
  } else if (verb == "menuloop") {
    record({"menuloop"});
    modalLoop(WM_ENTERMENULOOP, WM_EXITMENULOOP);
  } else if (verb == "ready") {
    // Start-up is over once the loop runs this; the probe waits for the file.
    record({"ready"});
    HANDLE file = CreateFileW(wide(variable(L"CORVANE_DOUBLE_READY")).c_str(), GENERIC_WRITE, 0,
                              nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  } else if (verb == "close") {
    record({"close"});
    PostMessageW(parentWindow, WM_CLOSE, 0, 0);
  } else if (verb == "processfailed") {
    failProcess(rest);
  } else if (verb == "beforeunload" && (rest == "stay" || rest == "leave")) {
    record({"beforeunload", rest});
    unsavedWork = true;
    leaveAnswer = rest;
  } else if (verb == "hang") {
    record({"hang"});
    pageHung = true;
  } else if (verb == "windowclose") {
    record({"windowclose"});
    raisePageEvent(windowCloseHandler, "WindowCloseRequested");
  } else if (verb == "fullscreen" && (rest == "on" || rest == "off")) {
    record({"fullscreen", rest});
    fullScreenElement = rest == "on";
    raisePageEvent(fullScreenHandler, "ContainsFullScreenElementChanged");
  } else if (verb == "minimise" || verb == "restore") {
    record({verb});
    ShowWindow(parentWindow, verb == "minimise" ? SW_MINIMIZE : SW_RESTORE);
  } else if (verb == "windowrect") {
    recordWindowRect();
  } else if (!verb.empty()) {
    record({"badScriptLine", line});
  }
}

// One step after the other: the next is posted once this one has run.
void runSteps(std::shared_ptr<std::deque<std::vector<std::string>>> steps) {
  if (steps->empty()) return;
  const std::vector<std::string>& next = steps->front();
  if (next.size() == 1 && next[0].rfind("pause ", 0) == 0) {
    UINT ms = static_cast<UINT>(std::atoi(next[0].c_str() + 6));
    record({"pause", number(ms)});
    steps->pop_front();
    stepsPaused = std::move(steps);
    SetTimer(nullptr, 0, ms, endPause);
    return;
  }
  if (next.size() == 1 && next[0] == "shown") {
    steps->pop_front();
    stepsAwaitingPage = std::move(steps);
    return;
  }
  if (next.size() == 1 && next[0] == "answered") {
    steps->pop_front();
    if (answersGiven > answersAwaited) {
      ++answersAwaited;
      runSteps(std::move(steps));
    } else {
      stepsAwaitingAnswer = std::move(steps);
    }
    return;
  }
  later([steps] {
    std::vector<std::string> lines = std::move(steps->front());
    steps->pop_front();
    for (const std::string& line : lines) runScriptLine(line);
    runSteps(steps);
  });
}

void scheduleScript() {
  static bool scheduled = false;
  if (scheduled) return;
  scheduled = true;
  std::string path = variable(L"CORVANE_DOUBLE_SCRIPT");
  if (path.empty()) return;
  auto [text, readable] = fileContent(path);
  if (!readable) {
    record({"noScript", path});
    return;
  }
  auto steps = std::make_shared<std::deque<std::vector<std::string>>>();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line starting with "+" runs in the same step as the line before it.
    if (line.rfind("+", 0) == 0 && !steps->empty())
      steps->back().push_back(line.substr(1));
    else
      steps->push_back({line});
    start = end + 1;
  }
  runSteps(steps);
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

HRESULT STDMETHODCALLTYPE getSettings(ICoreWebView2* self, ICoreWebView2Settings** out) {
  HRESULT result = browserCall(self, {"get_Settings"});
  if (FAILED(result) || failing("settings")) {
    *out = nullptr;
    return FAILED(result) ? result : settingsFailure;
  }
  *out = make<ICoreWebView2Settings>(settingsVtbl, settingsName);
  return S_OK;
}

void documentStarted();

// A document starts with the scripts whose registration has completed.
void startDocument() {
  if (scriptsSettled < scriptsAdded)
    record({"missingScripts", number(scriptsAdded - scriptsSettled)});
  documentStarted();
}

HRESULT STDMETHODCALLTYPE navigate(ICoreWebView2* self, LPCWSTR uri) {
  std::string watched = variable(L"CORVANE_DOUBLE_WATCH");
  std::optional<std::string> content;
  if (!watched.empty()) {
    auto [bytes, readable] = fileContent(watched);
    if (readable) content = bytes;
  }
  if (HRESULT result = browserCall(self, {"Navigate", textOf(uri), content}); FAILED(result))
    return result;
  startDocument();
  raiseNavigationEventsLater();
  documentSource = utf8(uri);
  documentText.clear();
  documentCalls = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE navigateToString(ICoreWebView2* self, LPCWSTR html) {
  if (HRESULT result = browserCall(self, {"NavigateToString", textOf(html)}); FAILED(result))
    return result;
  startDocument();
  raiseNavigationEventsLater();
  // The real control reports such a document as about:blank.
  documentSource = "about:blank";
  documentText = utf8(html);
  documentCalls = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE
addPermissionRequested(ICoreWebView2* self, ICoreWebView2PermissionRequestedEventHandler* handler,
                       EventRegistrationToken* token) {
  return addHandler(self, "add_PermissionRequested", "PermissionRequested", permissionHandler,
                    handler, token, 2002);
}

HRESULT STDMETHODCALLTYPE removePermissionRequested(ICoreWebView2* self,
                                                    EventRegistrationToken token) {
  return removeHandler(self, "remove_PermissionRequested", "PermissionRequested", permissionHandler,
                       token, 2002);
}

HRESULT STDMETHODCALLTYPE addProcessFailed(ICoreWebView2* self,
                                           ICoreWebView2ProcessFailedEventHandler* handler,
                                           EventRegistrationToken* token) {
  return addHandler(self, "add_ProcessFailed", "ProcessFailed", processFailedHandler, handler,
                    token, 6006);
}

HRESULT STDMETHODCALLTYPE removeProcessFailed(ICoreWebView2* self, EventRegistrationToken token) {
  return removeHandler(self, "remove_ProcessFailed", "ProcessFailed", processFailedHandler, token,
                       6006);
}

HRESULT STDMETHODCALLTYPE
addWindowCloseRequested(ICoreWebView2* self, ICoreWebView2WindowCloseRequestedEventHandler* handler,
                        EventRegistrationToken* token) {
  return addHandler(self, "add_WindowCloseRequested", "WindowCloseRequested", windowCloseHandler,
                    handler, token, 7007);
}

HRESULT STDMETHODCALLTYPE removeWindowCloseRequested(ICoreWebView2* self,
                                                     EventRegistrationToken token) {
  return removeHandler(self, "remove_WindowCloseRequested", "WindowCloseRequested",
                       windowCloseHandler, token, 7007);
}

HRESULT STDMETHODCALLTYPE addFullScreenChanged(
    ICoreWebView2* self, ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
    EventRegistrationToken* token) {
  return addHandler(self, "add_ContainsFullScreenElementChanged",
                    "ContainsFullScreenElementChanged", fullScreenHandler, handler, token, 5005);
}

HRESULT STDMETHODCALLTYPE removeFullScreenChanged(ICoreWebView2* self,
                                                  EventRegistrationToken token) {
  return removeHandler(self, "remove_ContainsFullScreenElementChanged",
                       "ContainsFullScreenElementChanged", fullScreenHandler, token, 5005);
}

HRESULT STDMETHODCALLTYPE getFullScreenElement(ICoreWebView2* self, BOOL* contains) {
  if (HRESULT result = browserCall(self, {"get_ContainsFullScreenElement"}); FAILED(result))
    return result;
  *contains = fullScreenElement ? TRUE : FALSE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE reload(ICoreWebView2* self) {
  if (HRESULT result = browserCall(self, {"Reload"}); FAILED(result)) return result;
  startDocument();
  documentCalls = 0;
  raiseNavigationEventsLater();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE
addScript(ICoreWebView2* self, LPCWSTR script,
          ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  if (HRESULT result = browserCall(self, {"AddScriptToExecuteOnDocumentCreated", textOf(script),
                                          handler == nullptr ? "no handler" : "handler"});
      FAILED(result))
    return result;
  ++scriptsAdded;
  int id = scriptsAdded;
  bool fails = failing("script") && utf8(script).find("QVDesktop") != std::string::npos;
  if (handler != nullptr) keepHandler(handler, "AddScriptCompleted");
  int browser = currentBrowser;
  later([handler, id, fails, browser] {
    // An exited browser completes nothing of its own any more.
    if (browser <= exitedBrowser) {
      if (handler != nullptr) dropHandler(handler);
      return;
    }
    ++scriptsSettled;
    if (handler == nullptr) return;
    if (!closed) {
      std::wstring scriptId = std::to_wstring(id);
      record({"scriptCompleted", number(id), fails ? "failure" : "success"});
      deliver(handler, "AddScriptCompleted", fails ? scriptFailure : S_OK,
              fails ? nullptr : static_cast<LPCWSTR>(scriptId.c_str()));
    }
    dropHandler(handler);
  });
  return S_OK;
}

// What the page's script gives back: a beforeunload event dispatched by
// the caller asks to stay exactly when the page has unsaved work; anything
// else gives "null", as the result of a script that returns nothing.
std::string scriptResult(const std::string& script) {
  if (script.find("BeforeUnloadEvent") == std::string::npos) return "null";
  return unsavedWork ? "true" : "false";
}

void answerLeaveQuestionAs(const std::string& answer);

HRESULT STDMETHODCALLTYPE executeScript(ICoreWebView2* self, LPCWSTR script,
                                        ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  if (HRESULT result = browserCall(
          self, {"ExecuteScript", textOf(script), handler == nullptr ? "no handler" : "handler"});
      FAILED(result))
    return result;
  if (handler == nullptr) return S_OK;
  keepHandler(handler, "ExecuteScriptCompleted");
  // A hung page runs nothing; the runtime lets go of the handler only when
  // the controller closes.
  if (pageHung) {
    hungScripts.push_back(handler);
    return S_OK;
  }
  std::string result = scriptResult(utf8(script));
  // The answer the user gives, as it stands when the page is asked.
  std::string answer = result == "true" ? leaveAnswer : std::string();
  int browser = currentBrowser;
  later([handler, result, answer, browser] {
    if (browser > exitedBrowser && !closed) {
      record({"scriptResult", result});
      if (!answer.empty()) answerLeaveQuestionAs(answer);
      std::wstring json = wide(result);
      deliver(handler, "ExecuteScriptCompleted", S_OK, static_cast<LPCWSTR>(json.c_str()));
    }
    dropHandler(handler);
  });
  return S_OK;
}

HRESULT STDMETHODCALLTYPE postString(ICoreWebView2* self, LPCWSTR text) {
  return browserCall(self, {"PostWebMessageAsString", textOf(text)});
}

HRESULT STDMETHODCALLTYPE
addWebMessageReceived(ICoreWebView2* self, ICoreWebView2WebMessageReceivedEventHandler* handler,
                      EventRegistrationToken* token) {
  return addHandler(self, "add_WebMessageReceived", "WebMessageReceived", webMessageHandler,
                    handler, token, 1001);
}

HRESULT STDMETHODCALLTYPE removeWebMessageReceived(ICoreWebView2* self,
                                                   EventRegistrationToken token) {
  return removeHandler(self, "remove_WebMessageReceived", "WebMessageReceived", webMessageHandler,
                       token, 1001);
}

HRESULT STDMETHODCALLTYPE addCertificateErrors(
    ICoreWebView2_14* self, ICoreWebView2ServerCertificateErrorDetectedEventHandler* handler,
    EventRegistrationToken* token) {
  return addHandler(self, "add_ServerCertificateErrorDetected", "ServerCertificateErrorDetected",
                    certificateHandler, handler, token, 3003);
}

HRESULT STDMETHODCALLTYPE removeCertificateErrors(ICoreWebView2_14* self,
                                                  EventRegistrationToken token) {
  return removeHandler(self, "remove_ServerCertificateErrorDetected",
                       "ServerCertificateErrorDetected", certificateHandler, token, 3003);
}

HRESULT STDMETHODCALLTYPE addStarting(ICoreWebView2* self,
                                      ICoreWebView2NavigationStartingEventHandler* handler,
                                      EventRegistrationToken* token) {
  return addHandler(self, "add_NavigationStarting", "NavigationStarting", startingHandler, handler,
                    token, 4004);
}

HRESULT STDMETHODCALLTYPE removeStarting(ICoreWebView2* self, EventRegistrationToken token) {
  return removeHandler(self, "remove_NavigationStarting", "NavigationStarting", startingHandler,
                       token, 4004);
}

HRESULT STDMETHODCALLTYPE addLoading(ICoreWebView2* self,
                                     ICoreWebView2ContentLoadingEventHandler* handler,
                                     EventRegistrationToken* token) {
  return addHandler(self, "add_ContentLoading", "ContentLoading", loadingHandler, handler, token,
                    4005);
}

HRESULT STDMETHODCALLTYPE removeLoading(ICoreWebView2* self, EventRegistrationToken token) {
  return removeHandler(self, "remove_ContentLoading", "ContentLoading", loadingHandler, token,
                       4005);
}

HRESULT STDMETHODCALLTYPE addCompleted(ICoreWebView2* self,
                                       ICoreWebView2NavigationCompletedEventHandler* handler,
                                       EventRegistrationToken* token) {
  return addHandler(self, "add_NavigationCompleted", "NavigationCompleted", completedHandler,
                    handler, token, 4006);
}

HRESULT STDMETHODCALLTYPE removeCompleted(ICoreWebView2* self, EventRegistrationToken token) {
  return removeHandler(self, "remove_NavigationCompleted", "NavigationCompleted", completedHandler,
                       token, 4006);
}

// The web view is an ICoreWebView2_14 too, unless it plays an older runtime.
HRESULT STDMETHODCALLTYPE queryWebView(ICoreWebView2* self, REFIID iid, void** out) {
  if (out != nullptr && IsEqualGUID(iid, ICoreWebView2_14::Iid) && !failing("certificates")) {
    recordCall({"QueryInterface", "WebView_14"});
    ++static_cast<object<ICoreWebView2>*>(self)->References;
    *out = self;
    return S_OK;
  }
  return queryObject(self, iid, out);
}

constexpr char webViewName[] = "WebView";
const ICoreWebView2_14Vtbl* webViewVtbl = completed<webViewName>([] {
  ICoreWebView2_14Vtbl whole{};
  whole.add_ServerCertificateErrorDetected = addCertificateErrors;
  whole.remove_ServerCertificateErrorDetected = removeCertificateErrors;
  ICoreWebView2Vtbl& vtbl = whole.Base;
  vtbl.QueryInterface = queryWebView;
  vtbl.AddRef = addObjectReference;
  vtbl.Release = releaseObject;
  vtbl.get_Settings = getSettings;
  vtbl.Navigate = navigate;
  vtbl.NavigateToString = navigateToString;
  vtbl.add_NavigationStarting = addStarting;
  vtbl.remove_NavigationStarting = removeStarting;
  vtbl.add_ContentLoading = addLoading;
  vtbl.remove_ContentLoading = removeLoading;
  vtbl.add_NavigationCompleted = addCompleted;
  vtbl.remove_NavigationCompleted = removeCompleted;
  vtbl.add_PermissionRequested = addPermissionRequested;
  vtbl.remove_PermissionRequested = removePermissionRequested;
  vtbl.AddScriptToExecuteOnDocumentCreated = addScript;
  vtbl.ExecuteScript = executeScript;
  vtbl.PostWebMessageAsString = postString;
  vtbl.add_WebMessageReceived = addWebMessageReceived;
  vtbl.remove_WebMessageReceived = removeWebMessageReceived;
  vtbl.add_ProcessFailed = addProcessFailed;
  vtbl.remove_ProcessFailed = removeProcessFailed;
  vtbl.add_WindowCloseRequested = addWindowCloseRequested;
  vtbl.remove_WindowCloseRequested = removeWindowCloseRequested;
  vtbl.add_ContainsFullScreenElementChanged = addFullScreenChanged;
  vtbl.remove_ContainsFullScreenElementChanged = removeFullScreenChanged;
  vtbl.get_ContainsFullScreenElement = getFullScreenElement;
  vtbl.Reload = reload;
  return whole;
}());

// Controller.

HRESULT STDMETHODCALLTYPE putBounds(ICoreWebView2Controller* self, RECT bounds) {
  RECT client{};
  GetClientRect(parentWindow, &client);
  return browserCall(self, {"put_Bounds", rectText(bounds), rectText(client)});
}

HRESULT STDMETHODCALLTYPE putIsVisible(ICoreWebView2Controller* self, BOOL visible) {
  return browserCall(self, {"put_IsVisible", number(visible)});
}

HRESULT STDMETHODCALLTYPE moveFocus(ICoreWebView2Controller* self,
                                    COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  return browserCall(self, {"MoveFocus", number(reason)});
}

HRESULT STDMETHODCALLTYPE parentMoved(ICoreWebView2Controller* self) {
  return browserCall(self, {"NotifyParentWindowPositionChanged"});
}

// Closing releases every event handler, as the real control does.
HRESULT STDMETHODCALLTYPE closeController(ICoreWebView2Controller* self) {
  if (HRESULT result = browserCall(self, {"Close"}); FAILED(result)) return result;
  if (!IsWindow(parentWindow)) record({"closedWithoutParent"});
  for (const heldHandler& held : heldHandlers) checkDetached(held.Handler, held.Name);
  closed = true;
  dropEventHandlers();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getWebView(ICoreWebView2Controller* self, ICoreWebView2** out) {
  if (HRESULT result = browserCall(self, {"get_CoreWebView2"}); FAILED(result)) {
    *out = nullptr;
    return result;
  }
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
  vtbl.put_IsVisible = putIsVisible;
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

BOOL CALLBACK matchHostWindow(HWND window, LPARAM found) {
  if (windowClassOf(window) != "webview") return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

HWND hostWindowOfThisThread() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), matchHostWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// CORVANE_DOUBLE_BEFORE: what the host window gets before a completion.
void beforeCompletion(const char* step, HWND window) {
  std::string before = variable(L"CORVANE_DOUBLE_BEFORE");
  if (before == std::string(step) + " close") {
    record({"before", step, "close"});
    PostMessageW(window, WM_CLOSE, 0, 0);
  } else if (before == std::string(step) + " deactivate") {
    record({"before", step, "deactivate"});
    PostMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);
  }
}

void completeController(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  if (failing("controller") || !IsWindow(parentWindow)) {
    HRESULT failure = failing("controller") ? controllerFailure : noSuchWindow;
    record({"controllerCompleted", "failure", hex8(failure)});
    deliver(handler, "CreateControllerCompleted", failure,
            static_cast<ICoreWebView2Controller*>(nullptr));
  } else {
    theWebView = make<ICoreWebView2>(&webViewVtbl->Base, webViewName);
    auto* controller = make<ICoreWebView2Controller>(controllerVtbl, controllerName);
    record({"controllerCompleted", "success"});
    theController = controller;
    closed = false;
    viewsOfControllers.push_back({headerOf(controller), theWebView});
    deliver(handler, "CreateControllerCompleted", S_OK, controller);
    controller->lpVtbl->Release(controller);  // the program holds its own reference
    scheduleScript();                         // once, for the whole run
  }
  dropHandler(handler);
}

// CORVANE_DOUBLE_RELEASE: looked for on a thread timer, so the program
// stays in its ready wait meanwhile and nothing spins.
std::string releaseFile;

void CALLBACK checkReleaseFile(HWND, UINT, UINT_PTR timer, DWORD) {
  if (heldControllerHandler == nullptr) {  // let go with the environment meanwhile
    KillTimer(nullptr, timer);
    return;
  }
  if (GetFileAttributesW(wide(releaseFile).c_str()) == INVALID_FILE_ATTRIBUTES) return;
  KillTimer(nullptr, timer);
  auto* handler = heldControllerHandler;
  heldControllerHandler = nullptr;
  record({"holdEnded", "controller"});
  later([handler] { completeController(handler); });
}

HRESULT STDMETHODCALLTYPE
createController(ICoreWebView2Environment*, HWND parent,
                 ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  recordCall({"CreateCoreWebView2Controller", windowClassOf(parent), windowTitleOf(parent)});
  if (!IsWindow(parent)) return noSuchWindow;
  parentWindow = parent;
  keepHandler(handler, "CreateControllerCompleted");
  if (variable(L"CORVANE_DOUBLE_HOLD") == "controller") {
    heldControllerHandler = handler;  // let go only with the environment, or on release
    releaseFile = variable(L"CORVANE_DOUBLE_RELEASE");
    if (!releaseFile.empty()) SetTimer(nullptr, 0, 10, checkReleaseFile);
    return S_OK;
  }
  beforeCompletion("controller", parent);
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

// An environment takes a controller creation still pending with it, a
// controller its web view.
void letGoWith(objectHeader* gone) {
  if (theEnvironment != nullptr && gone == headerOf(theEnvironment) &&
      heldControllerHandler != nullptr) {
    dropHandler(heldControllerHandler);
    heldControllerHandler = nullptr;
  }
  for (auto& [controller, view] : viewsOfControllers) {
    if (controller != gone || view == nullptr) continue;
    ICoreWebView2* held = view;
    view = nullptr;
    held->lpVtbl->Release(held);
  }
}

// A browser made after the last one's process exited starts with nothing
// of the old one's: no scripts, no document, no page state.
void startNewBrowser() {
  if (exitedBrowser < currentBrowser) return;
  ++currentBrowser;
  scriptsAdded = 0;
  scriptsSettled = 0;
  documentSource = "about:blank";
  documentText.clear();
  documentCalls = 0;
  fullScreenElement = false;
  pageHung = false;
  unsavedWork = false;
  leaveAnswer.clear();
}

HRESULT startEnvironment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  uiThread = GetCurrentThreadId();
  startNewBrowser();
  record({"apartment", apartmentOfCaller()});
  watchExitHandlers();
  makeWorkWindow();
  if (failing("start")) return startFailure;
  keepHandler(handler, "CreateEnvironmentCompleted");
  beforeCompletion("environment", hostWindowOfThisThread());
  later([handler] {
    // "restart": only a browser made after the first one's exit fails.
    if (failing("environment") || (failing("restart") && currentBrowser > 1)) {
      record({"environmentCompleted", "failure"});
      deliver(handler, "CreateEnvironmentCompleted", environmentFailure,
              static_cast<ICoreWebView2Environment*>(nullptr));
    } else {
      theEnvironment = make<ICoreWebView2Environment>(environmentVtbl, environmentName);
      record({"environmentCompleted", "success"});
      deliver(handler, "CreateEnvironmentCompleted", S_OK, theEnvironment);
      theEnvironment->lpVtbl->Release(theEnvironment);
    }
    dropHandler(handler);
  });
  return S_OK;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID processEnds) {
  // Only at the end of the process: everything should have been let go.
  if (reason == DLL_PROCESS_DETACH && processEnds != nullptr && uiThread != 0)
    reportWhatIsStillHeld();
  return TRUE;
}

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

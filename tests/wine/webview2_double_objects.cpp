// The double's objects: the environment, controller, web view and settings
// the program is given, the arguments of the events they raise, and the
// work they do later on the UI thread, as the runtime's own do.
#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "shell/webview2/webview2.h"
#include "shell/webview2/webview2_certificates.h"
#include "shell/webview2/webview2_navigation.h"
#include "tests/wine/webview2_double.h"
#include "tests/wine/webview2_double_auditor.h"

namespace webview2Double {

// Stays null until startEnvironment calls makeWorkWindow; later and next post their wake-up
// message to it, and workProcedure runs the queued work when it arrives.
HWND workWindow = nullptr;  // made with the first environment

// Browser generations: each object is stamped with currentBrowser when made, and exited() refuses
// any whose stamp is at or below exitedBrowser. Example: a browser exit sets exitedBrowser to 1,
// the next start raises currentBrowser to 2, so objects stamped 1 refuse calls while those stamped
// 2 work.
int currentBrowser = 1;
int exitedBrowser = 0;

// The page and its window, which the script drives too.
HWND parentWindow = nullptr;
// Given as the Source of each web message unless senderOverride is set; Navigate sets it to the
// URI, while NavigateToString and a new browser reset it to about:blank.
std::string documentSource = "about:blank";
std::string documentText;  // the page text of the current document, if it is one
// Set back to 0 by every Navigate, NavigateToString, Reload, render process exit and new browser.
int documentCalls = 0;     // calls its binding script has numbered
std::optional<std::string> senderOverride;
ICoreWebView2WindowCloseRequestedEventHandler* windowCloseHandler = nullptr;
ICoreWebView2ContainsFullScreenElementChangedEventHandler* fullScreenHandler = nullptr;
// Raised before use in raiseNavigationEventsLater, so the first navigation gets id 1.
std::uint64_t lastNavigation = 0;  // the id of the latest navigation
// Where the page sent the window ("leave"), until its document comes.
std::optional<std::string> leavingFor;
// Replaced by each successful controller creation; passed as the sender of every event the double
// delivers.
ICoreWebView2* theWebView = nullptr;
bool fullScreenElement = false;
// From "beforeunload": the page has unsaved work, and how the user answers
// the leave question.
bool unsavedWork = false;
// Read by executeScript only when the page asks to stay; empty means the leave question gets no
// answer.
std::string leaveAnswer;
// From "hang": the page's scripts never finish.
bool pageHung = false;

namespace {

// Results returned or delivered when CORVANE_DOUBLE_FAIL names the step; each is a failing
// HRESULT, so FAILED() holds for all of them.
constexpr HRESULT startFailure = static_cast<HRESULT>(0x80070032);
constexpr HRESULT environmentFailure = static_cast<HRESULT>(0x80004005);
constexpr HRESULT controllerFailure = static_cast<HRESULT>(0x80070005);
constexpr HRESULT settingsFailure = static_cast<HRESULT>(0x80004001);
constexpr HRESULT scriptFailure = static_cast<HRESULT>(0x80004005);
constexpr HRESULT noSuchWindow = static_cast<HRESULT>(0x80070578);  // ERROR_INVALID_WINDOW_HANDLE

// --------------------------------------------------- work on the UI thread

// Completions and page-side events wait in this list; each is run from a
// message the double posts to its own window on the UI thread, as the
// runtime's are, one at a time and never inside another.
std::deque<std::function<void()>> pending;
// True while one pending item runs; workProcedure reads it so that no item ever starts inside
// another.
bool working = false;

// Each work message runs at most one item, and one message is posted per queued item. If a nested
// message loop inside a delivery takes the message, working is still true, so the message is
// posted again and the item waits until the outer item has returned.
LRESULT CALLBACK workProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != workMessage) return DefWindowProcW(window, message, wParam, lParam);
  if (working) {
    // Taken by a nested loop inside a delivery: comes again after it.
    PostMessageW(workWindow, workMessage, 0, 0);
    return 0;
  }
  // A message with nothing left to run does nothing.
  if (pending.empty()) return 0;
  // The item is moved out and popped before it runs, so anything it queues with next or later
  // lands around the rest of the list, not behind itself.
  working = true;
  std::function<void()> next = std::move(pending.front());
  pending.pop_front();
  next();
  working = false;
  return 0;
}

// A message-only window (HWND_MESSAGE) of the calling thread, so its work is dispatched only by
// that thread's message loop; made once, and later environment starts reuse it.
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

// Ahead of whatever waits already, as the next thing the runtime does.
void next(std::function<void()> work) {
  // Pushing at the front makes this the very next item; calling next twice puts the second call's
  // work ahead of the first's, which raiseNavigationEventsLater relies on.
  pending.push_front(std::move(work));
  PostMessageW(workWindow, workMessage, 0, 0);
}

// -------------------------------------------------------------- the objects

bool closed = false;  // the controller was closed
// Each slot holds the handler addHandler took a reference on; removeHandler and dropEventHandlers
// release that reference and null the slot.
ICoreWebView2WebMessageReceivedEventHandler* webMessageHandler = nullptr;
ICoreWebView2PermissionRequestedEventHandler* permissionHandler = nullptr;
ICoreWebView2ProcessFailedEventHandler* processFailedHandler = nullptr;
ICoreWebView2ServerCertificateErrorDetectedEventHandler* certificateHandler = nullptr;
ICoreWebView2NavigationStartingEventHandler* startingHandler = nullptr;
ICoreWebView2ContentLoadingEventHandler* loadingHandler = nullptr;
ICoreWebView2NavigationCompletedEventHandler* completedHandler = nullptr;
// The latest environment made; letGoWith compares a released object against it to let go of a held
// controller creation.
ICoreWebView2Environment* theEnvironment = nullptr;
// Set to the controller each successful creation makes.
ICoreWebView2Controller* theController = nullptr;
// Each controller holds its web view until it goes.
std::vector<std::pair<objectHeader*, ICoreWebView2*>>& viewsOfControllers =
    *new std::vector<std::pair<objectHeader*, ICoreWebView2*>>();
// The handlers of the scripts a hung page never finishes.
std::vector<ICoreWebView2ExecuteScriptCompletedHandler*>& hungScripts =
    *new std::vector<ICoreWebView2ExecuteScriptCompletedHandler*>();
// Non-null only while CORVANE_DOUBLE_HOLD=controller keeps a creation waiting; cleared when the
// release file appears or when the environment's last reference goes.
ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* heldControllerHandler = nullptr;

// Document-creation scripts registered, and those whose registration has
// completed (successfully or not): only those are in effect.
int scriptsAdded = 0;
// Counts completions that have run, with or without a handler. Example: two scripts added and one
// completed gives "missingScripts 1" at the next document.
int scriptsSettled = 0;

constexpr HRESULT invalidState = static_cast<HRESULT>(0x8007139F);  // ERROR_INVALID_STATE

// Works on any object the double makes, since each starts with the objectHeader layout. Example:
// with exitedBrowser 1, an object stamped 1 counts as exited and one stamped 2 does not.
bool exited(const void* self) {
  return headerOf(const_cast<void*>(self))->Browser <= exitedBrowser;
}

// A call on the browser after the controller was closed fails, as it does
// on the real control; one on the objects of a browser whose process exited
// fails with ERROR_INVALID_STATE.
HRESULT browserCall(const void* self, std::initializer_list<std::optional<std::string>> fields) {
  // The call is recorded before any check, so refused calls are in the record too; an exited
  // browser is checked first, so it answers ERROR_INVALID_STATE even when the controller was also
  // closed.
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
  // The handler is kept only once the call has passed, so a refused add takes no reference; the
  // token gets this event's fixed value, which removal must pass back.
  if (HRESULT result = browserCall(self, {call}); FAILED(result)) return result;
  keepHandler(handler, name);
  slot = handler;
  token->value = value;
  return S_OK;
}

// A token that does not match, or an empty slot, is ignored with S_OK. checkDetached runs before
// dropHandler, because it counts the references beyond the double's own one, which dropHandler
// releases.
template <class Handler>
HRESULT removeHandler(const void* self, const char* call, const char* name, Handler*& slot,
                      EventRegistrationToken token, long long value) {
  recordCall({call, number(token.value)});
  // The exited browser's handlers were already let go by failProcess, so there is nothing to
  // remove.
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
  // Generic over each slot's handler type; the slot is nulled even when it was already empty.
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
  // The completion handlers a hung page kept are released here, never having been delivered.
  for (auto* handler : hungScripts) dropHandler(handler);
  hungScripts.clear();
}

// Allocated with CoTaskMemAlloc, as COM out strings are, so the caller frees it with
// CoTaskMemFree; the copy takes size+1 characters to include the terminating null.
LPWSTR taskString(const std::string& text) {
  std::wstring w = wide(text);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(wchar_t)));
  std::copy(w.c_str(), w.c_str() + w.size() + 1, copy);
  return copy;
}

// Web message arguments: a string message, or a JSON value that is not one.
struct messageArgs : object<ICoreWebView2WebMessageReceivedEventArgs> {
  // The message text, either the string itself or its JSON form, as deliverMessage was given it.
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

// Fails with E_INVALIDARG and a null out when the message is JSON but not a string, so a host that
// only asks for a string sees that case.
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

// Unlike releaseObject this records no "released" and calls no letGoWith; the object stays
// tracked, with its header intact for deadVtbl and the leak report. Swapping with an empty string
// frees the text's storage, which clear() would keep.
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

// The braces fill the first six slots in order; completed makes every slot after them record
// "unexpected".
constexpr char messageArgsName[] = "WebMessageReceivedEventArgs";
const ICoreWebView2WebMessageReceivedEventArgsVtbl* messageArgsVtbl =
    completed<messageArgsName>(ICoreWebView2WebMessageReceivedEventArgsVtbl{
        queryObject, addObjectReference, releaseArgs, argsSource, argsJson, argsString});

// Always answers camera, whatever kind the script named in requestPermission.
HRESULT STDMETHODCALLTYPE permissionKind(ICoreWebView2PermissionRequestedEventArgs*,
                                         COREWEBVIEW2_PERMISSION_KIND* kind) {
  recordCall({"args.get_PermissionKind"});
  *kind = COREWEBVIEW2_PERMISSION_KIND_CAMERA;
  return S_OK;
}

// The host's answer is only recorded; nothing follows from it.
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

// The main frame's navigation events; each args object says only its id.
template <class Args>
struct navigationArgs : object<Args> {
  // The navigation id raiseNavigationEvent gives this event.
  std::uint64_t Id = 0;
};

// Answers without recording, unlike the other argument getters here.
template <class Args>
HRESULT STDMETHODCALLTYPE navigationIdOf(Args* self, std::uint64_t* out) {
  *out = static_cast<navigationArgs<Args>*>(self)->Id;
  return S_OK;
}

// One vtable per args type and name, built on first use; the remove_pointer and remove_const pair
// derive the mutable vtable struct type from the lpVtbl member.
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

// The event is recorded even when no handler is attached; the args start with one reference, which
// is released after delivery, so a host that kept one more shows up as "leaked".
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

// What the runtime raises for a navigation the program asked for, one event
// at a time: the new document comes before anything the script has it send.
void raiseNavigationEventsLater() {
  // next pushes at the front, so the second call runs first: NavigationStarting, then
  // ContentLoading, both ahead of everything waiting, then NavigationCompleted at the back.
  // Example: with one script message already queued, the run is Starting, Loading, the message,
  // Completed.
  std::uint64_t id = ++lastNavigation;
  next([id] { contentLoads(id); });
  next([id] { navigationStarts(id); });
  later([id] { navigationCompletes(id); });
}

// Set by failProcess just before delivery and read back by get_ProcessFailedKind.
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

// Settings.

HRESULT STDMETHODCALLTYPE putContextMenus(ICoreWebView2Settings*, BOOL enabled) {
  // Recorded first, so a failed setting still appears in the record.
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
  // A refused call keeps its own result; otherwise a "settings" failure yields settingsFailure.
  // Each successful call makes a new settings object whose one reference belongs to the caller.
  HRESULT result = browserCall(self, {"get_Settings"});
  if (FAILED(result) || failing("settings")) {
    *out = nullptr;
    return FAILED(result) ? result : settingsFailure;
  }
  *out = make<ICoreWebView2Settings>(settingsVtbl, settingsName);
  return S_OK;
}

// A document starts with the scripts whose registration has completed.
void startDocument() {
  // Registrations still waiting for their completion are not in effect for this document. Example:
  // three added and one settled gives "missingScripts 2". documentStarted then lets the script's
  // steps after "shown" run.
  if (scriptsSettled < scriptsAdded)
    record({"missingScripts", number(scriptsAdded - scriptsSettled)});
  documentStarted();
}

HRESULT STDMETHODCALLTYPE navigate(ICoreWebView2* self, LPCWSTR uri) {
  // Read before the call is recorded, so the file content travels in the Navigate record; an empty
  // variable or unreadable file leaves that field out.
  std::string watched = variable(L"CORVANE_DOUBLE_WATCH");
  std::optional<std::string> content;
  if (!watched.empty()) {
    auto [bytes, readable] = fileContent(watched);
    if (readable) content = bytes;
  }
  if (HRESULT result = browserCall(self, {"Navigate", textOf(uri), content}); FAILED(result))
    return result;
  // The document starts, and its events are queued, at call time; the events themselves arrive
  // only later, from the work window.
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
  // Keeps the HTML so the script can read the page text.
  documentText = utf8(html);
  documentCalls = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE
addPermissionRequested(ICoreWebView2* self, ICoreWebView2PermissionRequestedEventHandler* handler,
                       EventRegistrationToken* token) {
  // Each event hands out its own fixed token value, and its remove call ignores any other.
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

// Reports fullScreenElement as the script last set it.
HRESULT STDMETHODCALLTYPE getFullScreenElement(ICoreWebView2* self, BOOL* contains) {
  if (HRESULT result = browserCall(self, {"get_ContainsFullScreenElement"}); FAILED(result))
    return result;
  *contains = fullScreenElement ? TRUE : FALSE;
  return S_OK;
}

// The source and page text stay as they are; only the numbered calls start again.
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
  // The id is the count after the increment, so the first script is 1; the same number is recorded
  // and delivered as the script's id string.
  ++scriptsAdded;
  int id = scriptsAdded;
  // Only the script whose text contains "QVDesktop" fails, and only when "script" is named.
  bool fails = failing("script") && utf8(script).find("QVDesktop") != std::string::npos;
  // Kept before the completion is queued; every path of the queued work below drops it.
  if (handler != nullptr) keepHandler(handler, "AddScriptCompleted");
  // Captured so that a completion outliving its browser's exit delivers nothing and does not count
  // as settled.
  int browser = currentBrowser;
  later([handler, id, fails, browser] {
    // An exited browser completes nothing of its own any more.
    if (browser <= exitedBrowser) {
      if (handler != nullptr) dropHandler(handler);
      return;
    }
    ++scriptsSettled;
    if (handler == nullptr) return;
    // After Close the registration still settles, but the handler gets nothing; it is dropped here
    // because dropEventHandlers does not hold these completions.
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
  // Example: a script containing "BeforeUnloadEvent" gives "true" when unsavedWork is set and
  // "false" when not; any other script gives "null".
  if (script.find("BeforeUnloadEvent") == std::string::npos) return "null";
  return unsavedWork ? "true" : "false";
}

HRESULT STDMETHODCALLTYPE executeScript(ICoreWebView2* self, LPCWSTR script,
                                        ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  if (HRESULT result = browserCall(
          self, {"ExecuteScript", textOf(script), handler == nullptr ? "no handler" : "handler"});
      FAILED(result))
    return result;
  // Without a handler nothing is computed or queued.
  if (handler == nullptr) return S_OK;
  keepHandler(handler, "ExecuteScriptCompleted");
  // A hung page runs nothing; the runtime lets go of the handler only when
  // the controller closes.
  if (pageHung) {
    // Held until dropEventHandlers, on Close or on the browser's exit.
    hungScripts.push_back(handler);
    return S_OK;
  }
  std::string result = scriptResult(utf8(script));
  // The answer the user gives, as it stands when the page is asked.
  std::string answer = result == "true" ? leaveAnswer : std::string();
  int browser = currentBrowser;
  later([handler, result, answer, browser] {
    // The leave answer is set before delivery, so it is waiting once the host raises its leave
    // question from inside the handler.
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
  // Only recorded: nothing reaches the page.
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

// Reachable only through the ICoreWebView2_14 interface that queryWebView hands out.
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
  // With "certificates" failing, the ICoreWebView2_14 request falls through to queryObject, which
  // knows only ICoreWebView2 and IUnknown and answers E_NOINTERFACE. Otherwise the same pointer
  // serves both interfaces, because the ICoreWebView2_14 vtable begins with the ICoreWebView2 one.
  if (out != nullptr && IsEqualGUID(iid, ICoreWebView2_14::Iid) && !failing("certificates")) {
    recordCall({"QueryInterface", "WebView_14"});
    ++static_cast<object<ICoreWebView2>*>(self)->References;
    *out = self;
    return S_OK;
  }
  return queryObject(self, iid, out);
}

constexpr char webViewName[] = "WebView";
// completed fills every empty slot of the whole ICoreWebView2_14 vtable, so unset base slots and
// unset newer ones all record "unexpected".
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
  // The parent's client rectangle is recorded beside the bounds, so the record shows whether the
  // two match.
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
  // browserCall comes first, so a second Close fails with E_UNEXPECTED and records
  // "calledAfterClose". Every handler still held, pending completions included, is checked for
  // host references before closed is set and the event handlers are let go.
  if (HRESULT result = browserCall(self, {"Close"}); FAILED(result)) return result;
  if (!IsWindow(parentWindow)) record({"closedWithoutParent"});
  for (const heldHandler& held : heldHandlers) checkDetached(held.Handler, held.Name);
  closed = true;
  dropEventHandlers();
  return S_OK;
}

// The caller gets its own reference on the web view.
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
  // At most 255 characters; the buffer starts empty, so a failed call gives "".
  wchar_t name[256] = L"";
  GetClassNameW(window, name, 256);
  return utf8(name);
}

std::string windowTitleOf(HWND window) {
  wchar_t title[256] = L"";
  GetWindowTextW(window, title, 256);
  return utf8(title);
}

// Stops at the first window of class "webview"; returning FALSE ends the enumeration.
BOOL CALLBACK matchHostWindow(HWND window, LPARAM found) {
  if (windowClassOf(window) != "webview") return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

HWND hostWindowOfThisThread() {
  HWND found = nullptr;
  // Gives null when the thread has no such window.
  EnumThreadWindows(GetCurrentThreadId(), matchHostWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// CORVANE_DOUBLE_BEFORE: what the host window gets before a completion.
void beforeCompletion(const char* step, HWND window) {
  // The message is posted ahead of the completion's work message, so the host handles it first
  // while the completion is already queued behind it.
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
  // The parent window may be destroyed between the request and this completion; then noSuchWindow
  // is delivered with no controller, unless "controller" failing takes precedence.
  if (failing("controller") || !IsWindow(parentWindow)) {
    HRESULT failure = failing("controller") ? controllerFailure : noSuchWindow;
    record({"controllerCompleted", "failure", hex8(failure)});
    deliver(handler, "CreateControllerCompleted", failure,
            static_cast<ICoreWebView2Controller*>(nullptr));
  } else {
    // Both objects start with one reference, and the pair is stored so that the controller's last
    // release also releases the web view; closed is cleared for the new controller.
    theWebView = make<ICoreWebView2>(&webViewVtbl->Base, webViewName);
    auto* controller = make<ICoreWebView2Controller>(controllerVtbl, controllerName);
    record({"controllerCompleted", "success"});
    theController = controller;
    closed = false;
    viewsOfControllers.push_back({headerOf(controller), theWebView});
    deliver(handler, "CreateControllerCompleted", S_OK, controller);
    // The host must AddRef during delivery to keep the controller; otherwise this release is its
    // last.
    controller->lpVtbl->Release(controller);  // the program holds its own reference
    // scheduleScript runs the script only once, however many controllers are made.
    scheduleScript();                         // once, for the whole run
  }
  // Both outcomes let go of the completion handler once it is delivered.
  dropHandler(handler);
}

// CORVANE_DOUBLE_RELEASE: looked for on a thread timer, so the program
// stays in its ready wait meanwhile and nothing spins.
std::string releaseFile;

// Runs every 10 ms; it stops if the environment's release already let go of the held creation, and
// queues the completion with later instead of running it inside the timer.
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
  // Parent class and title are recorded; an invalid parent fails at once, before any handler is
  // kept.
  recordCall({"CreateCoreWebView2Controller", windowClassOf(parent), windowTitleOf(parent)});
  if (!IsWindow(parent)) return noSuchWindow;
  parentWindow = parent;
  keepHandler(handler, "CreateControllerCompleted");
  // The held handler stays kept, with its reference, until the release file or the environment's
  // last release.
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
  // RPC_E_CHANGED_MODE means the thread is already multithreaded; S_FALSE means already
  // single-threaded; S_OK means no apartment before. Both successes are balanced by
  // CoUninitialize, so the caller's state is left as it was.
  HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (result == RPC_E_CHANGED_MODE) return "mta";
  if (SUCCEEDED(result)) CoUninitialize();
  return result == S_FALSE ? "sta" : "none";
}

// The address of this function finds this DLL, not the executable, without changing its load
// count, so the record shows which copy was loaded.
std::string ownPath() {
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ownPath), &self);
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(self, path, MAX_PATH);
  return utf8(path);
}

// A browser made after the last one's process exited starts with nothing
// of the old one's: no scripts, no document, no page state.
void startNewBrowser() {
  // Only after the current browser exited: at the first start exitedBrowser 0 is below
  // currentBrowser 1, so nothing resets; after an exit of browser 1, the next start makes browser
  // 2 with fresh script counts and page state.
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
  // Set first, since DllMain reports held objects only once uiThread is non-zero.
  uiThread = GetCurrentThreadId();
  startNewBrowser();
  record({"apartment", apartmentOfCaller()});
  watchExitHandlers();
  makeWorkWindow();
  // A "start" failure returns before the handler is kept, so there is nothing to release.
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
      // The host keeps the environment only by adding its own reference during delivery.
      theEnvironment->lpVtbl->Release(theEnvironment);
    }
    dropHandler(handler);
  });
  return S_OK;
}

}  // namespace

// ----------------------------------------------------- for the other parts

void later(std::function<void()> work) {
  // One work message per queued item, matching workProcedure's one item per message.
  pending.push_back(std::move(work));
  PostMessageW(workWindow, workMessage, 0, 0);
}

void deliverMessage(const std::string& text, bool isString) {
  // Without a handler the message is recorded as undeliverable and no args object is made.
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
  // A JSON message that is not a string is recorded without its text.
  record({"deliver", isString ? std::optional<std::string>(text) : std::nullopt, args->Source});
  deliver(webMessageHandler, "WebMessageReceived", theWebView,
          static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args));
  // The same release the vtable slot holds, called directly.
  releaseArgs(args);
}

// The action is left as it is: the runtime's own warning page.
void reportCertificateError(const std::string& uri) {
  // Recorded even without a handler; the args offer only the URI.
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

void requestPermission(const std::string& kind) {
  // The kind is only recorded; the args always answer camera.
  record({"permission", kind});
  if (permissionHandler == nullptr) return;
  auto* args =
      make<ICoreWebView2PermissionRequestedEventArgs>(permissionArgsVtbl, permissionArgsName);
  deliver(permissionHandler, "PermissionRequested", theWebView, args);
  args->lpVtbl->Release(args);
}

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
  // The names are distinct, so at most one entry matches.
  for (const named& k : kinds)
    if (kind == k.Name) found = &k;
  if (found == nullptr) {
    record({"badScriptLine", "processfailed " + kind});
    return;
  }
  record({"processfailed", kind});
  failedKind = found->Kind;
  bool browser = found->Kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  // The browser is marked exited before delivery, so calls the host makes inside its handler
  // already fail with ERROR_INVALID_STATE; its handlers are let go only after delivery.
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

// An environment takes a controller creation still pending with it, a
// controller its web view.
void letGoWith(objectHeader* gone) {
  // An environment's last release drops a creation still held. The view is nulled before its
  // release, so the release's own letGoWith call finds nothing left to release for that
  // controller.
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

// -------------------------------------------------------- the entry points

// Looked up by name, by the SDK's loader and by Corvane's own.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, void* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  // Both entry points record their arguments and this DLL's path, then share startEnvironment.
  record({"CreateCoreWebView2EnvironmentWithOptions", ownPath(), textOf(browserExecutableFolder),
          textOf(userDataFolder), environmentOptions == nullptr ? "no options" : "options"});
  return startEnvironment(handler);
}

// The entry used when the double sits in a runtime folder as EmbeddedBrowserWebView.dll;
// alwaysTrue and runtimeKind are only recorded.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool alwaysTrue, std::int32_t runtimeKind, PCWSTR userDataFolder, void* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  record({"CreateWebViewEnvironmentWithOptionsInternal", ownPath(), alwaysTrue ? "true" : "false",
          number(runtimeKind), textOf(userDataFolder),
          environmentOptions == nullptr ? "no options" : "options"});
  return startEnvironment(handler);
}

}  // namespace webview2Double

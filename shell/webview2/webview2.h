// Our own declarations of the WebView2 COM interfaces that Corvane uses,
// written as C-style vtables (one function pointer per slot, in slot order)
// so that every slot index can be checked at compile time below. Slots we do
// not call are kept as untyped placeholders: only their position matters.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace webview2 {

// One pointer per vtable slot, so an offset divided by this is the slot.
constexpr std::size_t slotIndex(std::size_t offset) { return offset / sizeof(void*); }

using unusedSlot = void*;

// Written by add_* methods, passed by value to remove_* methods.
struct EventRegistrationToken {
  // A plain 64-bit value the runtime fills in; the host only keeps it to hand back unchanged to
  // the matching remove_* slot.
  std::int64_t value;
};
// remove_* slots take the token by value, so it must have the runtime's size and alignment for the
// argument to be passed the way the runtime reads it; the build stops on any target where 8 and 8
// do not hold.
static_assert(sizeof(EventRegistrationToken) == 8 && alignof(EventRegistrationToken) == 8);

// The fixed 32-bit underlying type makes each enum the runtime's size, which matters both when one
// is passed by value, as MoveFocus does, and when one is written through a pointer, as
// get_PermissionKind does.
enum COREWEBVIEW2_MOVE_FOCUS_REASON : std::int32_t {
  COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
  COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT = 1,
  COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS = 2,
};

// Passed to put_State to answer a permission request.
enum COREWEBVIEW2_PERMISSION_STATE : std::int32_t {
  COREWEBVIEW2_PERMISSION_STATE_DEFAULT = 0,
  COREWEBVIEW2_PERMISSION_STATE_ALLOW = 1,
  COREWEBVIEW2_PERMISSION_STATE_DENY = 2,
};

// Values above 12 may come from newer runtimes; treat them as unknown kinds.
enum COREWEBVIEW2_PERMISSION_KIND : std::int32_t {
  // Because the underlying type is fixed, any 32-bit value the runtime writes is a valid value of
  // this type, so a switch over it needs a default branch for kinds not named here.
  COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION = 0,
  COREWEBVIEW2_PERMISSION_KIND_MICROPHONE = 1,
  COREWEBVIEW2_PERMISSION_KIND_CAMERA = 2,
  COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION = 3,
  COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS = 4,
  COREWEBVIEW2_PERMISSION_KIND_OTHER_SENSORS = 5,
  COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ = 6,
};
// Values above 9 may come from newer runtimes; treat them as unknown kinds.
enum COREWEBVIEW2_PROCESS_FAILED_KIND : std::int32_t {
  COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
  COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED = 3,
  COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED = 4,
  COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED = 5,
  COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED = 6,
  COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED = 7,
  COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED = 8,
  COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED = 9,
};
// These checks fail the build instead of letting a wrong-sized argument or out value shift the
// call's arguments or overwrite neighbouring memory at run time.
static_assert(sizeof(COREWEBVIEW2_PROCESS_FAILED_KIND) == 4);
static_assert(sizeof(COREWEBVIEW2_MOVE_FOCUS_REASON) == 4);
static_assert(sizeof(COREWEBVIEW2_PERMISSION_STATE) == 4);
static_assert(sizeof(COREWEBVIEW2_PERMISSION_KIND) == 4);
// BOOL and HRESULT are 32-bit as in the runtime's declarations, so BOOL slots take a Win32 BOOL,
// never a C++ bool, which is one byte.
static_assert(sizeof(BOOL) == 4 && sizeof(HRESULT) == 4 && sizeof(ULONG) == 4);
// RECT must be 16 bytes for put_Bounds' by-value argument, and wchar_t 2 bytes so that LPCWSTR and
// LPWSTR strings are the UTF-16 the runtime expects.
static_assert(sizeof(RECT) == 16 && sizeof(wchar_t) == 2);

// Defined constexpr in this namespace, so it can be used in constant expressions, which the extern
// IID_IUnknown from the Windows headers cannot.
inline constexpr GUID IID_IUnknown_ = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Declared ahead because the vtables below take pointers to one another's interfaces before those
// are defined; a pointer to an incomplete type is enough for a slot's signature.
struct ICoreWebView2Environment;
struct ICoreWebView2Controller;
struct ICoreWebView2;
struct ICoreWebView2Settings;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2PermissionRequestedEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
struct ICoreWebView2WebMessageReceivedEventHandler;
struct ICoreWebView2PermissionRequestedEventHandler;
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
struct ICoreWebView2ExecuteScriptCompletedHandler;
struct ICoreWebView2ProcessFailedEventHandler;
struct ICoreWebView2WindowCloseRequestedEventHandler;
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler;
// Declared in webview2_navigation.h.
struct ICoreWebView2NavigationStartingEventHandler;
// Like the navigation-starting handler, only declared here; its full type is needed only by code
// that builds or calls such a handler.
struct ICoreWebView2ContentLoadingEventHandler;
struct ICoreWebView2NavigationCompletedEventHandler;

// QueryInterface takes the interface as its own Self type rather than IUnknown, so it can be
// called straight through any of these structs without a cast.
template <class Self>
using queryInterfaceSlot = HRESULT(STDMETHODCALLTYPE*)(Self*, REFIID, void**);
template <class Self>
using referenceSlot = ULONG(STDMETHODCALLTYPE*)(Self*);
// Every slot takes the interface pointer first, standing in for C++'s this; STDMETHODCALLTYPE is
// __stdcall on x86 and has no effect on x64, so one declaration serves both.
template <class Self, class... Args>
using methodSlot = HRESULT(STDMETHODCALLTYPE*)(Self*, Args...);

// ---------------------------------------------------------------- environment

struct ICoreWebView2EnvironmentVtbl {
  queryInterfaceSlot<ICoreWebView2Environment> QueryInterface;
  referenceSlot<ICoreWebView2Environment> AddRef;
  referenceSlot<ICoreWebView2Environment> Release;
  // The controller is not returned here: it comes to the handler's Invoke together with a result
  // code, as that handler's callbackVtbl below declares.
  methodSlot<ICoreWebView2Environment, HWND,
             ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*>
      CreateCoreWebView2Controller;
  // Placeholders are void* rather than function pointers; on Windows both are pointer-sized, which
  // is all that slotIndex and the size checks depend on.
  unusedSlot CreateWebResourceResponse;
  unusedSlot get_BrowserVersionString;
  unusedSlot add_NewBrowserVersionAvailable;
  unusedSlot remove_NewBrowserVersionAvailable;
};
// The shape of every interface here: a pointer to the runtime's table, called as
// env->lpVtbl->Slot(env, ...), with the object passed again as the first argument.
struct ICoreWebView2Environment {
  // Static, so code templated on the interface type can name its identifier as T::Iid, for example
  // when asking QueryInterface for it.
  static constexpr GUID Iid = {
      0xB96D755E, 0x0319, 0x4E92, {0xA2, 0x96, 0x23, 0x43, 0x6F, 0x46, 0xA1, 0xFC}};
  // const: the host reads slots from the table and never writes into it.
  const ICoreWebView2EnvironmentVtbl* lpVtbl;
};

// ----------------------------------------------------------------- controller

struct ICoreWebView2ControllerVtbl {
  queryInterfaceSlot<ICoreWebView2Controller> QueryInterface;
  referenceSlot<ICoreWebView2Controller> AddRef;
  referenceSlot<ICoreWebView2Controller> Release;
  unusedSlot get_IsVisible;
  methodSlot<ICoreWebView2Controller, BOOL> put_IsVisible;
  unusedSlot get_Bounds;
  // The signature must keep RECT by value, matching the runtime's declaration, so the compiler
  // passes the 16 bytes the way the runtime reads them; a RECT* would describe a different call.
  methodSlot<ICoreWebView2Controller, RECT> put_Bounds;  // RECT by value
  unusedSlot get_ZoomFactor;
  unusedSlot put_ZoomFactor;
  unusedSlot add_ZoomFactorChanged;
  unusedSlot remove_ZoomFactorChanged;
  unusedSlot SetBoundsAndZoomFactor;
  methodSlot<ICoreWebView2Controller, COREWEBVIEW2_MOVE_FOCUS_REASON> MoveFocus;
  unusedSlot add_MoveFocusRequested;
  unusedSlot remove_MoveFocusRequested;
  unusedSlot add_GotFocus;
  unusedSlot remove_GotFocus;
  unusedSlot add_LostFocus;
  unusedSlot remove_LostFocus;
  unusedSlot add_AcceleratorKeyPressed;
  unusedSlot remove_AcceleratorKeyPressed;
  unusedSlot get_ParentWindow;
  unusedSlot put_ParentWindow;
  methodSlot<ICoreWebView2Controller> NotifyParentWindowPositionChanged;
  methodSlot<ICoreWebView2Controller> Close;
  // Under COM rules the interface written here carries a reference the caller must Release.
  methodSlot<ICoreWebView2Controller, ICoreWebView2**> get_CoreWebView2;
};
struct ICoreWebView2Controller {
  static constexpr GUID Iid = {
      0x4D00C0D1, 0x9434, 0x4EB6, {0x80, 0x78, 0x86, 0x97, 0xA5, 0x60, 0x33, 0x4F}};
  const ICoreWebView2ControllerVtbl* lpVtbl;
};

// ------------------------------------------------------------------- web view

struct ICoreWebView2Vtbl {
  queryInterfaceSlot<ICoreWebView2> QueryInterface;
  referenceSlot<ICoreWebView2> AddRef;
  referenceSlot<ICoreWebView2> Release;
  // Writes a settings interface that, as with get_CoreWebView2, the caller must Release.
  methodSlot<ICoreWebView2, ICoreWebView2Settings**> get_Settings;
  unusedSlot get_Source;
  // Both take LPCWSTR, that is UTF-16, so UTF-8 text must be converted before either call.
  methodSlot<ICoreWebView2, LPCWSTR> Navigate;
  methodSlot<ICoreWebView2, LPCWSTR> NavigateToString;
  // Every typed add_/remove_ pair has the shape subscription<Handler> expects: add writes a token
  // through a pointer, remove takes it back by value.
  methodSlot<ICoreWebView2, ICoreWebView2NavigationStartingEventHandler*, EventRegistrationToken*>
      add_NavigationStarting;
  methodSlot<ICoreWebView2, EventRegistrationToken> remove_NavigationStarting;
  methodSlot<ICoreWebView2, ICoreWebView2ContentLoadingEventHandler*, EventRegistrationToken*>
      add_ContentLoading;
  methodSlot<ICoreWebView2, EventRegistrationToken> remove_ContentLoading;
  // Unused events keep both of their slots, so each skipped event shifts the next typed slot by
  // two; add_NavigationCompleted sits at 15 after the two skipped pairs at 11 to 14.
  unusedSlot add_SourceChanged;
  unusedSlot remove_SourceChanged;
  unusedSlot add_HistoryChanged;
  unusedSlot remove_HistoryChanged;
  methodSlot<ICoreWebView2, ICoreWebView2NavigationCompletedEventHandler*, EventRegistrationToken*>
      add_NavigationCompleted;
  methodSlot<ICoreWebView2, EventRegistrationToken> remove_NavigationCompleted;
  unusedSlot add_FrameNavigationStarting;
  unusedSlot remove_FrameNavigationStarting;
  unusedSlot add_FrameNavigationCompleted;
  unusedSlot remove_FrameNavigationCompleted;
  unusedSlot add_ScriptDialogOpening;
  unusedSlot remove_ScriptDialogOpening;
  methodSlot<ICoreWebView2, ICoreWebView2PermissionRequestedEventHandler*, EventRegistrationToken*>
      add_PermissionRequested;
  methodSlot<ICoreWebView2, EventRegistrationToken> remove_PermissionRequested;
  methodSlot<ICoreWebView2, ICoreWebView2ProcessFailedEventHandler*, EventRegistrationToken*>
      add_ProcessFailed;
  methodSlot<ICoreWebView2, EventRegistrationToken> remove_ProcessFailed;
  // The handler's Invoke receives a result code and a string, per its callbackVtbl below.
  methodSlot<ICoreWebView2, LPCWSTR,
             ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*>
      AddScriptToExecuteOnDocumentCreated;
  unusedSlot RemoveScriptToExecuteOnDocumentCreated;
  // ExecuteScript likewise reports through its handler's Invoke, whose string argument is declared
  // as LPCWSTR.
  methodSlot<ICoreWebView2, LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler*> ExecuteScript;
  unusedSlot CapturePreview;
  methodSlot<ICoreWebView2> Reload;
  unusedSlot PostWebMessageAsJson;
  methodSlot<ICoreWebView2, LPCWSTR> PostWebMessageAsString;
  methodSlot<ICoreWebView2, ICoreWebView2WebMessageReceivedEventHandler*, EventRegistrationToken*>
      add_WebMessageReceived;
  methodSlot<ICoreWebView2, EventRegistrationToken> remove_WebMessageReceived;
  unusedSlot CallDevToolsProtocolMethod;
  unusedSlot get_BrowserProcessId;
  unusedSlot get_CanGoBack;
  unusedSlot get_CanGoForward;
  unusedSlot GoBack;
  unusedSlot GoForward;
  unusedSlot GetDevToolsProtocolEventReceiver;
  unusedSlot Stop;
  unusedSlot add_NewWindowRequested;
  unusedSlot remove_NewWindowRequested;
  unusedSlot add_DocumentTitleChanged;
  unusedSlot remove_DocumentTitleChanged;
  unusedSlot get_DocumentTitle;
  unusedSlot AddHostObjectToScript;
  unusedSlot RemoveHostObjectFromScript;
  unusedSlot OpenDevToolsWindow;
  methodSlot<ICoreWebView2, ICoreWebView2ContainsFullScreenElementChangedEventHandler*,
             EventRegistrationToken*>
      add_ContainsFullScreenElementChanged;
  methodSlot<ICoreWebView2, EventRegistrationToken> remove_ContainsFullScreenElementChanged;
  // Writes a Win32 BOOL through the pointer, 4 bytes by the check above.
  methodSlot<ICoreWebView2, BOOL*> get_ContainsFullScreenElement;
  unusedSlot add_WebResourceRequested;
  unusedSlot remove_WebResourceRequested;
  unusedSlot AddWebResourceRequestedFilter;
  unusedSlot RemoveWebResourceRequestedFilter;
  // The last slot this table declares; its remove partner makes slot 60 and the table 61 slots
  // long, which the certificate interface's table builds on.
  methodSlot<ICoreWebView2, ICoreWebView2WindowCloseRequestedEventHandler*, EventRegistrationToken*>
      add_WindowCloseRequested;
  methodSlot<ICoreWebView2, EventRegistrationToken> remove_WindowCloseRequested;
};
struct ICoreWebView2 {
  static constexpr GUID Iid = {
      0x76ECEACB, 0x0462, 0x4D94, {0xAC, 0x83, 0x42, 0x3A, 0x67, 0x93, 0x77, 0x5E}};
  const ICoreWebView2Vtbl* lpVtbl;
};

// ------------------------------------------------------------------- settings

struct ICoreWebView2SettingsVtbl {
  queryInterfaceSlot<ICoreWebView2Settings> QueryInterface;
  referenceSlot<ICoreWebView2Settings> AddRef;
  referenceSlot<ICoreWebView2Settings> Release;
  unusedSlot get_IsScriptEnabled;
  unusedSlot put_IsScriptEnabled;
  unusedSlot get_IsWebMessageEnabled;
  unusedSlot put_IsWebMessageEnabled;
  unusedSlot get_AreDefaultScriptDialogsEnabled;
  unusedSlot put_AreDefaultScriptDialogsEnabled;
  unusedSlot get_IsStatusBarEnabled;
  unusedSlot put_IsStatusBarEnabled;
  unusedSlot get_AreDevToolsEnabled;
  // Of the settings, only these two setters are typed; each takes a Win32 BOOL.
  methodSlot<ICoreWebView2Settings, BOOL> put_AreDevToolsEnabled;
  unusedSlot get_AreDefaultContextMenusEnabled;
  methodSlot<ICoreWebView2Settings, BOOL> put_AreDefaultContextMenusEnabled;
  unusedSlot get_AreHostObjectsAllowed;
  unusedSlot put_AreHostObjectsAllowed;
  unusedSlot get_IsZoomControlEnabled;
  unusedSlot put_IsZoomControlEnabled;
  unusedSlot get_IsBuiltInErrorPageEnabled;
  unusedSlot put_IsBuiltInErrorPageEnabled;
};
struct ICoreWebView2Settings {
  static constexpr GUID Iid = {
      0xE562E4F0, 0xD7FA, 0x43AC, {0x8D, 0x71, 0xC0, 0x51, 0x50, 0x49, 0x9F, 0x00}};
  const ICoreWebView2SettingsVtbl* lpVtbl;
};

// ----------------------------------------------------------------- event args

struct ICoreWebView2WebMessageReceivedEventArgsVtbl {
  queryInterfaceSlot<ICoreWebView2WebMessageReceivedEventArgs> QueryInterface;
  referenceSlot<ICoreWebView2WebMessageReceivedEventArgs> AddRef;
  referenceSlot<ICoreWebView2WebMessageReceivedEventArgs> Release;
  methodSlot<ICoreWebView2WebMessageReceivedEventArgs, LPWSTR*> get_Source;  // CoTaskMemFree
  // Like get_Source, the string written here is the caller's to free with CoTaskMemFree, as COM
  // requires for returned strings.
  methodSlot<ICoreWebView2WebMessageReceivedEventArgs, LPWSTR*> get_WebMessageAsJson;
  // E_INVALIDARG and no string when the page posted something else.
  methodSlot<ICoreWebView2WebMessageReceivedEventArgs, LPWSTR*> TryGetWebMessageAsString;
};
struct ICoreWebView2WebMessageReceivedEventArgs {
  static constexpr GUID Iid = {
      0x0F99A40C, 0xE962, 0x4207, {0x9E, 0x92, 0xE3, 0xD5, 0x42, 0xEF, 0xF8, 0x49}};
  const ICoreWebView2WebMessageReceivedEventArgsVtbl* lpVtbl;
};

struct ICoreWebView2PermissionRequestedEventArgsVtbl {
  queryInterfaceSlot<ICoreWebView2PermissionRequestedEventArgs> QueryInterface;
  referenceSlot<ICoreWebView2PermissionRequestedEventArgs> AddRef;
  referenceSlot<ICoreWebView2PermissionRequestedEventArgs> Release;
  unusedSlot get_Uri;
  // The one typed getter here; it writes a 4-byte kind through its pointer, which may hold a value
  // the enum does not name.
  methodSlot<ICoreWebView2PermissionRequestedEventArgs, COREWEBVIEW2_PERMISSION_KIND*>
      get_PermissionKind;
  unusedSlot get_IsUserInitiated;
  unusedSlot get_State;
  methodSlot<ICoreWebView2PermissionRequestedEventArgs, COREWEBVIEW2_PERMISSION_STATE> put_State;
  unusedSlot GetDeferral;
};
struct ICoreWebView2PermissionRequestedEventArgs {
  static constexpr GUID Iid = {
      0x973AE2EF, 0xFF18, 0x4894, {0x8F, 0xB2, 0x3C, 0x75, 0x8F, 0x04, 0x68, 0x10}};
  const ICoreWebView2PermissionRequestedEventArgsVtbl* lpVtbl;
};

struct ICoreWebView2ProcessFailedEventArgsVtbl {
  queryInterfaceSlot<ICoreWebView2ProcessFailedEventArgs> QueryInterface;
  referenceSlot<ICoreWebView2ProcessFailedEventArgs> AddRef;
  referenceSlot<ICoreWebView2ProcessFailedEventArgs> Release;
  // The only typed slot after IUnknown's three; it writes a kind that may lie outside the enum's
  // named values.
  methodSlot<ICoreWebView2ProcessFailedEventArgs, COREWEBVIEW2_PROCESS_FAILED_KIND*>
      get_ProcessFailedKind;
};
struct ICoreWebView2ProcessFailedEventArgs {
  static constexpr GUID Iid = {
      0x8155A9A4, 0x1474, 0x4A86, {0x8C, 0xAE, 0x15, 0x1B, 0x0F, 0xA6, 0xB8, 0xCA}};
  const ICoreWebView2ProcessFailedEventArgsVtbl* lpVtbl;
};

// ---------------------------------------------------- handlers the app writes

// Every callback interface is IUnknown plus one Invoke in slot 3.
template <class Self, class... Args>
struct callbackVtbl {
  // The Self parameter makes each handler a distinct type even though all of them share the same
  // four-slot layout.
  queryInterfaceSlot<Self> QueryInterface;
  referenceSlot<Self> AddRef;
  referenceSlot<Self> Release;
  // Invoke's arguments differ per handler: completion handlers get an HRESULT and a result, event
  // handlers get the sender and an args interface.
  methodSlot<Self, Args...> Invoke;
};

using ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandlerVtbl =
    callbackVtbl<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                 ICoreWebView2Environment*>;
// The host supplies objects of these handler types: the runtime calls AddRef, Release and Invoke
// through the table the host provides, so that table must follow callbackVtbl's order.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler {
  static constexpr GUID Iid = {
      0x4E8A3389, 0xC9D8, 0x4BD2, {0xB6, 0xB5, 0x12, 0x4F, 0xEE, 0x6C, 0xC1, 0x4D}};
  const ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandlerVtbl* lpVtbl;
};

using ICoreWebView2CreateCoreWebView2ControllerCompletedHandlerVtbl =
    callbackVtbl<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                 ICoreWebView2Controller*>;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler {
  static constexpr GUID Iid = {
      0x6C4819F3, 0xC9B7, 0x4260, {0x81, 0x27, 0xC9, 0xF5, 0xBD, 0xE7, 0xF6, 0x8C}};
  const ICoreWebView2CreateCoreWebView2ControllerCompletedHandlerVtbl* lpVtbl;
};

using ICoreWebView2WebMessageReceivedEventHandlerVtbl =
    callbackVtbl<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                 ICoreWebView2WebMessageReceivedEventArgs*>;
// The sender arrives as ICoreWebView2*, and the message is read through the args interface's
// getters declared above.
struct ICoreWebView2WebMessageReceivedEventHandler {
  static constexpr GUID Iid = {
      0x57213F19, 0x00E6, 0x49FA, {0x8E, 0x07, 0x89, 0x8E, 0xA0, 0x1E, 0xCB, 0xD2}};
  const ICoreWebView2WebMessageReceivedEventHandlerVtbl* lpVtbl;
};

using ICoreWebView2PermissionRequestedEventHandlerVtbl =
    callbackVtbl<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*,
                 ICoreWebView2PermissionRequestedEventArgs*>;
struct ICoreWebView2PermissionRequestedEventHandler {
  static constexpr GUID Iid = {
      0x15E1C6A3, 0xC72A, 0x4DF3, {0x91, 0xD7, 0xD0, 0x97, 0xFB, 0xEC, 0x6B, 0xFD}};
  const ICoreWebView2PermissionRequestedEventHandlerVtbl* lpVtbl;
};

using ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandlerVtbl =
    callbackVtbl<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT,
                 LPCWSTR>;
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler {
  static constexpr GUID Iid = {
      0xB99369F3, 0x9B11, 0x47B5, {0xBC, 0x6F, 0x8E, 0x78, 0x95, 0xFC, 0xEA, 0x17}};
  const ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandlerVtbl* lpVtbl;
};

using ICoreWebView2ExecuteScriptCompletedHandlerVtbl =
    callbackVtbl<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;
struct ICoreWebView2ExecuteScriptCompletedHandler {
  static constexpr GUID Iid = {
      0x49511172, 0xCC67, 0x4BCA, {0x99, 0x23, 0x13, 0x71, 0x12, 0xF4, 0xC4, 0xCC}};
  const ICoreWebView2ExecuteScriptCompletedHandlerVtbl* lpVtbl;
};

using ICoreWebView2ProcessFailedEventHandlerVtbl =
    callbackVtbl<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                 ICoreWebView2ProcessFailedEventArgs*>;
// Invoke hands over the args whose get_ProcessFailedKind reports the kind.
struct ICoreWebView2ProcessFailedEventHandler {
  static constexpr GUID Iid = {
      0x79E0AEA4, 0x990B, 0x42D9, {0xAA, 0x1D, 0x0F, 0xCC, 0x2E, 0x5B, 0xC7, 0xF1}};
  const ICoreWebView2ProcessFailedEventHandlerVtbl* lpVtbl;
};

// The arguments of these two are not documented; they are never read.
using ICoreWebView2WindowCloseRequestedEventHandlerVtbl =
    callbackVtbl<ICoreWebView2WindowCloseRequestedEventHandler, ICoreWebView2*, IUnknown*>;
// IUnknown* comes from the Windows COM headers; only its being one pointer wide matters for
// Invoke's layout.
struct ICoreWebView2WindowCloseRequestedEventHandler {
  static constexpr GUID Iid = {
      0x5C19E9E0, 0x092F, 0x486B, {0xAF, 0xFA, 0xCA, 0x82, 0x31, 0x91, 0x30, 0x39}};
  const ICoreWebView2WindowCloseRequestedEventHandlerVtbl* lpVtbl;
};

using ICoreWebView2ContainsFullScreenElementChangedEventHandlerVtbl =
    callbackVtbl<ICoreWebView2ContainsFullScreenElementChangedEventHandler, ICoreWebView2*,
                 IUnknown*>;
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler {
  static constexpr GUID Iid = {
      0xE45D98B1, 0xAFEF, 0x45BE, {0x8B, 0xAF, 0x6C, 0x77, 0x28, 0x86, 0x7F, 0x73}};
  const ICoreWebView2ContainsFullScreenElementChangedEventHandlerVtbl* lpVtbl;
};

// ----------------------------------------------------------- loader entries

// WebView2Loader.dll: CreateCoreWebView2EnvironmentWithOptions. Corvane passes
// no environment options, so their interface stays opaque.
using createEnvironmentEntry = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, void* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// EmbeddedBrowserWebView.dll of the installed runtime:
// CreateWebViewEnvironmentWithOptionsInternal. The first argument's meaning
// is not published; Microsoft's loader always passes true.
using createEnvironmentInternalEntry = HRESULT(STDAPICALLTYPE*)(
    bool alwaysTrue, std::int32_t runtimeKind, PCWSTR userDataFolder, void* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// ------------------------------------------------ slot checks against the sheet

#define CORVANE_SLOT(vtbl, method, slot) \
  static_assert(slotIndex(offsetof(vtbl, method)) == (slot), #vtbl "::" #method)

// CORVANE_SLOT divides a member's byte offset by the pointer size: on x64 put_Bounds sits at byte
// 48, 48 / 8 = 6, on x86 at byte 24, 24 / 4 = 6. A failure names the table and member.
CORVANE_SLOT(ICoreWebView2EnvironmentVtbl, QueryInterface, 0);
CORVANE_SLOT(ICoreWebView2EnvironmentVtbl, AddRef, 1);
CORVANE_SLOT(ICoreWebView2EnvironmentVtbl, Release, 2);
CORVANE_SLOT(ICoreWebView2EnvironmentVtbl, CreateCoreWebView2Controller, 3);
// The size check catches a slot dropped or added after the last checked one; here 4 typed slots
// plus 4 placeholders make 8.
static_assert(sizeof(ICoreWebView2EnvironmentVtbl) == 8 * sizeof(void*));

// Only called slots are checked by name; a miscounted placeholder before any of them moves that
// slot's index and fails its check.
CORVANE_SLOT(ICoreWebView2ControllerVtbl, Release, 2);
CORVANE_SLOT(ICoreWebView2ControllerVtbl, put_IsVisible, 4);
CORVANE_SLOT(ICoreWebView2ControllerVtbl, put_Bounds, 6);
CORVANE_SLOT(ICoreWebView2ControllerVtbl, MoveFocus, 12);
CORVANE_SLOT(ICoreWebView2ControllerVtbl, NotifyParentWindowPositionChanged, 23);
CORVANE_SLOT(ICoreWebView2ControllerVtbl, Close, 24);
CORVANE_SLOT(ICoreWebView2ControllerVtbl, get_CoreWebView2, 25);
// 26 slots; get_CoreWebView2 at 25 is the last, so its check and this size together fix the
// table's end.
static_assert(sizeof(ICoreWebView2ControllerVtbl) == 26 * sizeof(void*));

// Each typed add_/remove_ pair is checked at adjacent indices, since subscription takes one of
// each from the same table.
CORVANE_SLOT(ICoreWebView2Vtbl, Release, 2);
CORVANE_SLOT(ICoreWebView2Vtbl, get_Settings, 3);
CORVANE_SLOT(ICoreWebView2Vtbl, Navigate, 5);
CORVANE_SLOT(ICoreWebView2Vtbl, NavigateToString, 6);
CORVANE_SLOT(ICoreWebView2Vtbl, add_NavigationStarting, 7);
CORVANE_SLOT(ICoreWebView2Vtbl, remove_NavigationStarting, 8);
CORVANE_SLOT(ICoreWebView2Vtbl, add_ContentLoading, 9);
CORVANE_SLOT(ICoreWebView2Vtbl, remove_ContentLoading, 10);
CORVANE_SLOT(ICoreWebView2Vtbl, add_NavigationCompleted, 15);
CORVANE_SLOT(ICoreWebView2Vtbl, remove_NavigationCompleted, 16);
// 23 and 24: the three skipped event pairs at 17 to 22 account for the gap after
// remove_NavigationCompleted at 16.
CORVANE_SLOT(ICoreWebView2Vtbl, add_PermissionRequested, 23);
CORVANE_SLOT(ICoreWebView2Vtbl, remove_PermissionRequested, 24);
CORVANE_SLOT(ICoreWebView2Vtbl, add_ProcessFailed, 25);
CORVANE_SLOT(ICoreWebView2Vtbl, remove_ProcessFailed, 26);
// AddScriptToExecuteOnDocumentCreated at 27 and ExecuteScript at 29 leave 28 for the unused Remove
// slot; Reload at 31 leaves 30.
CORVANE_SLOT(ICoreWebView2Vtbl, AddScriptToExecuteOnDocumentCreated, 27);
CORVANE_SLOT(ICoreWebView2Vtbl, ExecuteScript, 29);
CORVANE_SLOT(ICoreWebView2Vtbl, Reload, 31);
CORVANE_SLOT(ICoreWebView2Vtbl, PostWebMessageAsString, 33);
CORVANE_SLOT(ICoreWebView2Vtbl, add_WebMessageReceived, 34);
CORVANE_SLOT(ICoreWebView2Vtbl, remove_WebMessageReceived, 35);
// 52 to 54 follow sixteen placeholders from 36 to 51.
CORVANE_SLOT(ICoreWebView2Vtbl, add_ContainsFullScreenElementChanged, 52);
CORVANE_SLOT(ICoreWebView2Vtbl, remove_ContainsFullScreenElementChanged, 53);
CORVANE_SLOT(ICoreWebView2Vtbl, get_ContainsFullScreenElement, 54);
// 59 and 60 follow four placeholders at 55 to 58; with these the table ends at 61 slots, checked
// next.
CORVANE_SLOT(ICoreWebView2Vtbl, add_WindowCloseRequested, 59);
CORVANE_SLOT(ICoreWebView2Vtbl, remove_WindowCloseRequested, 60);
static_assert(sizeof(ICoreWebView2Vtbl) == 61 * sizeof(void*));

// The settings checks name only the two typed setters; their getters sit one slot before each, at
// 11 and 13.
CORVANE_SLOT(ICoreWebView2SettingsVtbl, Release, 2);
CORVANE_SLOT(ICoreWebView2SettingsVtbl, put_AreDevToolsEnabled, 12);
CORVANE_SLOT(ICoreWebView2SettingsVtbl, put_AreDefaultContextMenusEnabled, 14);
static_assert(sizeof(ICoreWebView2SettingsVtbl) == 21 * sizeof(void*));

// All three message getters are typed, so each is checked; 3 to 5 follow IUnknown's slots
// directly.
CORVANE_SLOT(ICoreWebView2WebMessageReceivedEventArgsVtbl, get_Source, 3);
CORVANE_SLOT(ICoreWebView2WebMessageReceivedEventArgsVtbl, get_WebMessageAsJson, 4);
CORVANE_SLOT(ICoreWebView2WebMessageReceivedEventArgsVtbl, TryGetWebMessageAsString, 5);
static_assert(sizeof(ICoreWebView2WebMessageReceivedEventArgsVtbl) == 6 * sizeof(void*));

// Kind at 4 after the unused get_Uri, state at 7 after two more placeholders; GetDeferral at 8
// ends the nine slots.
CORVANE_SLOT(ICoreWebView2PermissionRequestedEventArgsVtbl, get_PermissionKind, 4);
CORVANE_SLOT(ICoreWebView2PermissionRequestedEventArgsVtbl, put_State, 7);
static_assert(sizeof(ICoreWebView2PermissionRequestedEventArgsVtbl) == 9 * sizeof(void*));

CORVANE_SLOT(ICoreWebView2ProcessFailedEventArgsVtbl, get_ProcessFailedKind, 3);
static_assert(sizeof(ICoreWebView2ProcessFailedEventArgsVtbl) == 4 * sizeof(void*));

// The environment handler is checked in full; the others share callbackVtbl, so checking each
// one's Invoke at 3 is enough.
CORVANE_SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandlerVtbl, QueryInterface, 0);
CORVANE_SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandlerVtbl, AddRef, 1);
CORVANE_SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandlerVtbl, Release, 2);
CORVANE_SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandlerVtbl, Invoke, 3);
CORVANE_SLOT(ICoreWebView2CreateCoreWebView2ControllerCompletedHandlerVtbl, Invoke, 3);
CORVANE_SLOT(ICoreWebView2WebMessageReceivedEventHandlerVtbl, Invoke, 3);
CORVANE_SLOT(ICoreWebView2PermissionRequestedEventHandlerVtbl, Invoke, 3);
CORVANE_SLOT(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandlerVtbl, Invoke, 3);
CORVANE_SLOT(ICoreWebView2ExecuteScriptCompletedHandlerVtbl, Invoke, 3);
CORVANE_SLOT(ICoreWebView2ProcessFailedEventHandlerVtbl, Invoke, 3);
CORVANE_SLOT(ICoreWebView2WindowCloseRequestedEventHandlerVtbl, Invoke, 3);
CORVANE_SLOT(ICoreWebView2ContainsFullScreenElementChangedEventHandlerVtbl, Invoke, 3);
// One size check covers every callbackVtbl instantiation, since each has the same four pointer
// members whatever its arguments.
static_assert(sizeof(ICoreWebView2PermissionRequestedEventHandlerVtbl) == 4 * sizeof(void*));

#undef CORVANE_SLOT

// An interface pointer is the address of an object whose first member is
// its vtable pointer.
static_assert(offsetof(ICoreWebView2, lpVtbl) == 0 && sizeof(ICoreWebView2) == sizeof(void*));

}  // namespace webview2

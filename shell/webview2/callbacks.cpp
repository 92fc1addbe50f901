/*
 * Makes the COM callback objects the WebView2 runtime calls back through, each a
 * callback<Interface> holding a vtable, the windowsHost it serves and a Tag. Every vtable is built
 * by callbackVtblFor in COM's order (QueryInterface, AddRef, Release, Invoke). Each Invoke gets
 * the host back from its object and forwards the call to the matching windowsHost method. The make
 * functions at the end are the only place these vtables are given to an object, which is what lets
 * hostOf cast any self back to its callback. Each Invoke returns S_OK, whatever the host did and
 * whether a host was there.
 */
#include "shell/webview2/callbacks.h"

#include <cstdint>
#include <optional>

#include "shell/webview2/windows_host.h"

namespace {

using namespace webview2;

template <class Interface>
windowsHost* hostOf(Interface* self) {
  // Valid only for a self made by makeCallback: the cast from the interface to callback<Interface>
  // reads the Host stored beside the vtable.
  return static_cast<callback<Interface>*>(self)->Host;
}

template <class Interface>
HRESULT STDMETHODCALLTYPE queryCallback(Interface* self, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  // Answers for the callback's own interface and for IUnknown by handing out the same object after
  // addCallbackReference; any other iid nulls *out and returns E_NOINTERFACE, as COM requires of a
  // failed query.
  if (IsEqualGUID(iid, Interface::Iid) || IsEqualGUID(iid, IID_IUnknown_)) {
    *out = self;
    addCallbackReference(self);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

template <class Interface, class Vtbl>
heldCallback<Interface> makeCallback(const Vtbl& vtbl, windowsHost* host, unsigned tag = 0) {
  // Vtable, host and tag are all set before the object is handed to heldCallback; the tag is 0 for
  // every handler but a close answer's.
  auto* object = new callback<Interface>();
  object->lpVtbl = &vtbl;
  object->Host = host;
  object->Tag = tag;
  return heldCallback<Interface>(object);
}

template <class Interface, class Vtbl, class Invoke>
constexpr Vtbl callbackVtblFor(Invoke invoke) {
  // The order must match the runtime's vtable layout: the three IUnknown entries first, then
  // Invoke, whose signature differs per interface and is checked against the Vtbl's member type.
  return Vtbl{queryCallback<Interface>, addCallbackReference<Interface>, releaseCallback<Interface>,
              invoke};
}

// Each Invoke hands the call to its host. A completion that was already
// queued when the window was destroyed, or the browser let go, finds its
// host detached and does nothing.

HRESULT STDMETHODCALLTYPE environmentCreated(environmentHandler* self, HRESULT result,
                                             ICoreWebView2Environment* environment) {
  // The host's own method checks the result and a null environment, so both are passed on
  // untouched.
  if (windowsHost* owner = hostOf(self)) owner->environmentCreated(result, environment);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE controllerCreated(controllerHandler* self, HRESULT result,
                                            ICoreWebView2Controller* controller) {
  if (windowsHost* owner = hostOf(self)) owner->controllerCreated(result, controller);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE webMessageReceived(webMessageHandler* self, ICoreWebView2*,
                                             ICoreWebView2WebMessageReceivedEventArgs* args) {
  windowsHost* owner = hostOf(self);
  // A null args is dropped here, since the host takes the arguments by reference.
  if (owner != nullptr && args != nullptr) owner->webMessageReceived(*args);
  return S_OK;
}

// Needs nothing of the host, so it answers even after teardown.
HRESULT STDMETHODCALLTYPE permissionRequested(permissionHandler*, ICoreWebView2*,
                                              ICoreWebView2PermissionRequestedEventArgs* args) {
  // permissionRequested is a static member of windowsHost, so self is never read.
  if (args != nullptr) windowsHost::permissionRequested(*args);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE scriptAdded(scriptHandler* self, HRESULT result, LPCWSTR) {
  // Only the result reaches the host; the script's id string is not kept.
  if (windowsHost* owner = hostOf(self)) owner->scriptSettled(result);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE processFailed(processFailedHandler* self, ICoreWebView2*,
                                        ICoreWebView2ProcessFailedEventArgs* args) {
  windowsHost* owner = hostOf(self);
  if (owner == nullptr || args == nullptr) return S_OK;
  COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
  // A kind that cannot be read falls back to an exited process of unknown kind, so the host is
  // still told of the failure.
  if (FAILED(args->lpVtbl->get_ProcessFailedKind(args, &kind)))
    kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
  owner->processFailed(kind);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE windowCloseRequested(windowCloseHandler* self, ICoreWebView2*,
                                               IUnknown*) {
  if (windowsHost* owner = hostOf(self)) owner->pageAskedToClose();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE fullScreenChanged(fullScreenHandler* self, ICoreWebView2*, IUnknown*) {
  if (windowsHost* owner = hostOf(self)) owner->fullScreenChanged();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE closeAnswered(scriptResultHandler* self, HRESULT result,
                                        LPCWSTR resultAsJson) {
  // Tag is the ask number given to makeCloseAnswerHandler, so the host can match this answer to
  // the question it belongs to; resultAsJson is passed on unread.
  if (windowsHost* owner = hostOf(self))
    owner->closeAnswered(static_cast<callback<scriptResultHandler>*>(self)->Tag, result,
                         resultAsJson);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE
certificateErrorDetected(certificateErrorHandler* self, ICoreWebView2*,
                         ICoreWebView2ServerCertificateErrorDetectedEventArgs* args) {
  windowsHost* owner = hostOf(self);
  if (owner != nullptr && args != nullptr) owner->certificateErrorDetected(*args);
  return S_OK;
}

// The navigation's id, or nothing when the runtime gives none.
template <class Args>
std::optional<std::uint64_t> navigationIdOf(Args* args) {
  std::uint64_t id = 0;
  // One template serves the three navigation argument types, since each has get_NavigationId; a
  // null args or a failed getter gives nothing, and the handler then skips the host.
  if (args == nullptr || FAILED(args->lpVtbl->get_NavigationId(args, &id))) return std::nullopt;
  return id;
}

HRESULT STDMETHODCALLTYPE navigationStarting(navigationStartingHandler* self, ICoreWebView2*,
                                             ICoreWebView2NavigationStartingEventArgs* args) {
  windowsHost* owner = hostOf(self);
  std::optional<std::uint64_t> id = navigationIdOf(args);
  // The host hears of the start only when it is attached and the id was read.
  if (owner != nullptr && id) owner->navigationStarting(*id);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE contentLoading(contentLoadingHandler* self, ICoreWebView2*,
                                         ICoreWebView2ContentLoadingEventArgs* args) {
  windowsHost* owner = hostOf(self);
  std::optional<std::uint64_t> id = navigationIdOf(args);
  if (owner != nullptr && id) owner->contentLoading(*id);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE navigationCompleted(navigationCompletedHandler* self, ICoreWebView2*,
                                              ICoreWebView2NavigationCompletedEventArgs* args) {
  windowsHost* owner = hostOf(self);
  std::optional<std::uint64_t> id = navigationIdOf(args);
  if (owner != nullptr && id) owner->navigationCompleted(*id);
  return S_OK;
}

// Each vtable is a constant at namespace scope, shared by every callback of its kind; each make
// call points one new object at it.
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
const ICoreWebView2ProcessFailedEventHandlerVtbl processFailedHandlerVtbl =
    callbackVtblFor<processFailedHandler, ICoreWebView2ProcessFailedEventHandlerVtbl>(
        processFailed);
const ICoreWebView2WindowCloseRequestedEventHandlerVtbl windowCloseHandlerVtbl =
    callbackVtblFor<windowCloseHandler, ICoreWebView2WindowCloseRequestedEventHandlerVtbl>(
        windowCloseRequested);
const ICoreWebView2ContainsFullScreenElementChangedEventHandlerVtbl fullScreenHandlerVtbl =
    callbackVtblFor<fullScreenHandler,
                    ICoreWebView2ContainsFullScreenElementChangedEventHandlerVtbl>(
        fullScreenChanged);
// Close answers use the generic script-result interface; their handlers differ from one another
// only by the Tag.
const ICoreWebView2ExecuteScriptCompletedHandlerVtbl closeAnswerHandlerVtbl =
    callbackVtblFor<scriptResultHandler, ICoreWebView2ExecuteScriptCompletedHandlerVtbl>(
        closeAnswered);

const ICoreWebView2ServerCertificateErrorDetectedEventHandlerVtbl certificateErrorHandlerVtbl =
    callbackVtblFor<certificateErrorHandler,
                    ICoreWebView2ServerCertificateErrorDetectedEventHandlerVtbl>(
        certificateErrorDetected);
const ICoreWebView2NavigationStartingEventHandlerVtbl navigationStartingHandlerVtbl =
    callbackVtblFor<navigationStartingHandler, ICoreWebView2NavigationStartingEventHandlerVtbl>(
        navigationStarting);
const ICoreWebView2ContentLoadingEventHandlerVtbl contentLoadingHandlerVtbl =
    callbackVtblFor<contentLoadingHandler, ICoreWebView2ContentLoadingEventHandlerVtbl>(
        contentLoading);
const ICoreWebView2NavigationCompletedEventHandlerVtbl navigationCompletedHandlerVtbl =
    callbackVtblFor<navigationCompletedHandler, ICoreWebView2NavigationCompletedEventHandlerVtbl>(
        navigationCompleted);

}  // namespace

// The host keeps what these return, such as Browser.EnvironmentHandler and
// Browser.ControllerHandler, and resets them in closeBrowser.
heldCallback<environmentHandler> makeEnvironmentHandler(windowsHost* host) {
  return makeCallback<environmentHandler>(environmentHandlerVtbl, host);
}

heldCallback<controllerHandler> makeControllerHandler(windowsHost* host) {
  return makeCallback<controllerHandler>(controllerHandlerVtbl, host);
}

heldCallback<webMessageHandler> makeWebMessageHandler(windowsHost* host) {
  return makeCallback<webMessageHandler>(webMessageHandlerVtbl, host);
}

heldCallback<permissionHandler> makePermissionHandler(windowsHost* host) {
  return makeCallback<permissionHandler>(permissionHandlerVtbl, host);
}

heldCallback<scriptHandler> makeScriptHandler(windowsHost* host) {
  return makeCallback<scriptHandler>(scriptHandlerVtbl, host);
}

heldCallback<processFailedHandler> makeProcessFailedHandler(windowsHost* host) {
  return makeCallback<processFailedHandler>(processFailedHandlerVtbl, host);
}

heldCallback<windowCloseHandler> makeWindowCloseHandler(windowsHost* host) {
  return makeCallback<windowCloseHandler>(windowCloseHandlerVtbl, host);
}

heldCallback<fullScreenHandler> makeFullScreenHandler(windowsHost* host) {
  return makeCallback<fullScreenHandler>(fullScreenHandlerVtbl, host);
}

// ask becomes the Tag that closeAnswered hands back to the host.
heldCallback<scriptResultHandler> makeCloseAnswerHandler(windowsHost* host, unsigned ask) {
  return makeCallback<scriptResultHandler>(closeAnswerHandlerVtbl, host, ask);
}

heldCallback<certificateErrorHandler> makeCertificateErrorHandler(windowsHost* host) {
  return makeCallback<certificateErrorHandler>(certificateErrorHandlerVtbl, host);
}

heldCallback<navigationStartingHandler> makeNavigationStartingHandler(windowsHost* host) {
  return makeCallback<navigationStartingHandler>(navigationStartingHandlerVtbl, host);
}

heldCallback<contentLoadingHandler> makeContentLoadingHandler(windowsHost* host) {
  return makeCallback<contentLoadingHandler>(contentLoadingHandlerVtbl, host);
}

heldCallback<navigationCompletedHandler> makeNavigationCompletedHandler(windowsHost* host) {
  return makeCallback<navigationCompletedHandler>(navigationCompletedHandlerVtbl, host);
}

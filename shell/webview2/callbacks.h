// Our side of the browser's callback interfaces (the completion and event
// handlers the runtime holds and calls): COM objects made for one host, each
// counting its references and reporting to that host.
#pragma once

#include <atomic>
#include <utility>

#include "shell/webview2/webview2.h"
#include "shell/webview2/webview2_certificates.h"
#include "shell/webview2/webview2_navigation.h"

struct windowsHost;

using environmentHandler = webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using controllerHandler = webview2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
using webMessageHandler = webview2::ICoreWebView2WebMessageReceivedEventHandler;
using permissionHandler = webview2::ICoreWebView2PermissionRequestedEventHandler;
using scriptHandler = webview2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
using processFailedHandler = webview2::ICoreWebView2ProcessFailedEventHandler;
using windowCloseHandler = webview2::ICoreWebView2WindowCloseRequestedEventHandler;
using fullScreenHandler = webview2::ICoreWebView2ContainsFullScreenElementChangedEventHandler;
using scriptResultHandler = webview2::ICoreWebView2ExecuteScriptCompletedHandler;
using certificateErrorHandler = webview2::ICoreWebView2ServerCertificateErrorDetectedEventHandler;
using navigationStartingHandler = webview2::ICoreWebView2NavigationStartingEventHandler;
using contentLoadingHandler = webview2::ICoreWebView2ContentLoadingEventHandler;
using navigationCompletedHandler = webview2::ICoreWebView2NavigationCompletedEventHandler;

// The interface's vtable pointer first, then a reference count and the host
// it reports to. The host holds one reference and clears Host at teardown,
// so a late call does nothing.
template <class Interface>
struct callback : Interface {
  std::atomic<ULONG> References{1};
  windowsHost* Host = nullptr;
  unsigned Tag = 0;  // which request of the host's it answers, where there are several
};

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

// The host's one reference on a handler of its own. Letting go detaches the
// handler first: what the runtime still calls on it finds no host, and the
// runtime's own references keep the object until it releases them.
template <class Interface>
class heldCallback {
 public:
  heldCallback() = default;
  explicit heldCallback(callback<Interface>* made) : Object(made) {}
  heldCallback(const heldCallback&) = delete;
  heldCallback& operator=(const heldCallback&) = delete;
  heldCallback(heldCallback&& other) noexcept : Object(std::exchange(other.Object, nullptr)) {}
  heldCallback& operator=(heldCallback&& other) noexcept {
    if (this != &other) {
      reset();
      Object = std::exchange(other.Object, nullptr);
    }
    return *this;
  }
  ~heldCallback() { reset(); }

  void reset() {
    callback<Interface>* object = std::exchange(Object, nullptr);
    if (object == nullptr) return;
    object->Host = nullptr;
    releaseCallback<Interface>(object);
  }
  Interface* get() const { return Object; }
  explicit operator bool() const { return Object != nullptr; }

 private:
  callback<Interface>* Object = nullptr;
};

// Each made with the one reference the host holds, reporting to `host`.
heldCallback<environmentHandler> makeEnvironmentHandler(windowsHost* host);
heldCallback<controllerHandler> makeControllerHandler(windowsHost* host);
heldCallback<webMessageHandler> makeWebMessageHandler(windowsHost* host);
heldCallback<permissionHandler> makePermissionHandler(windowsHost* host);
heldCallback<scriptHandler> makeScriptHandler(windowsHost* host);
heldCallback<processFailedHandler> makeProcessFailedHandler(windowsHost* host);
heldCallback<windowCloseHandler> makeWindowCloseHandler(windowsHost* host);
heldCallback<fullScreenHandler> makeFullScreenHandler(windowsHost* host);
// One for each time the page is asked whether it may close; `ask` names it.
heldCallback<scriptResultHandler> makeCloseAnswerHandler(windowsHost* host, unsigned ask);
heldCallback<certificateErrorHandler> makeCertificateErrorHandler(windowsHost* host);
heldCallback<navigationStartingHandler> makeNavigationStartingHandler(windowsHost* host);
heldCallback<contentLoadingHandler> makeContentLoadingHandler(windowsHost* host);
heldCallback<navigationCompletedHandler> makeNavigationCompletedHandler(windowsHost* host);

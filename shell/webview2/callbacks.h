// Our side of the browser's callback interfaces (the completion and event
// handlers the runtime holds and calls): COM objects made for one host, each
// counting its references and reporting to that host.
#pragma once

#include <atomic>

#include "shell/webview2/webview2.h"
#include "shell/webview2/webview2_certificates.h"
#include "shell/webview2/webview2_navigation.h"

struct windowsHost;

using environmentHandler = webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using controllerHandler = webview2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
using webMessageHandler = webview2::ICoreWebView2WebMessageReceivedEventHandler;
using permissionHandler = webview2::ICoreWebView2PermissionRequestedEventHandler;
using scriptHandler = webview2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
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

// The host lets go of its handler: what the runtime still calls on it finds
// no host. The runtime's own references keep the object until it releases them.
template <class Interface>
void detachCallback(callback<Interface>*& object) {
  if (object == nullptr) return;
  object->Host = nullptr;
  releaseCallback<Interface>(object);
  object = nullptr;
}

// Each made with the one reference the host holds, reporting to `host`.
callback<environmentHandler>* makeEnvironmentHandler(windowsHost* host);
callback<controllerHandler>* makeControllerHandler(windowsHost* host);
callback<webMessageHandler>* makeWebMessageHandler(windowsHost* host);
callback<permissionHandler>* makePermissionHandler(windowsHost* host);
callback<scriptHandler>* makeScriptHandler(windowsHost* host);
callback<certificateErrorHandler>* makeCertificateErrorHandler(windowsHost* host);
callback<navigationStartingHandler>* makeNavigationStartingHandler(windowsHost* host);
callback<contentLoadingHandler>* makeContentLoadingHandler(windowsHost* host);
callback<navigationCompletedHandler>* makeNavigationCompletedHandler(windowsHost* host);

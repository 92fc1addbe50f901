// The server certificates the runtime could not verify. Whatever the user
// then does on the runtime's own warning page, a host that presented one in
// this run is no better than plain HTTP to the page functions: anyone on the
// way may have written its pages (bridge/sender.h). Runtimes before
// ICoreWebView2_14 do not report them; the log says so once a browser.
#include <windows.h>

#include <string>

#include "base/log.h"
#include "base/url.h"
#include "bridge/bridge.h"
#include "platform/wide_text.h"
#include "shell/webview2/failures.h"
#include "shell/webview2/webview2_certificates.h"
#include "shell/webview2/windows_host.h"

using namespace webview2;

void windowsHost::watchCertificateErrors() {
  ICoreWebView2* view = Browser.WebView.get();
  comPtr<ICoreWebView2_14> reporting;
  HRESULT result = view->lpVtbl->QueryInterface(view, ICoreWebView2_14::Iid,
                                                reinterpret_cast<void**>(reporting.receive()));
  if (FAILED(result) || !reporting) {
    logLine("this WebView2 Runtime does not report refused certificates");
    return;
  }
  result = Certificates.Subscription.start(reporting.get(), makeCertificateErrorHandler(this));
  if (FAILED(result)) logLine("Subscribing to refused certificates failed with " + hex8(result));
}

// The action stays the runtime's default: its own warning page.
void windowsHost::certificateErrorDetected(
    ICoreWebView2ServerCertificateErrorDetectedEventArgs& args) {
  LPWSTR uri = nullptr;
  HRESULT result = args.lpVtbl->get_RequestUri(&args, &uri);
  std::string address = SUCCEEDED(result) && uri != nullptr ? fromWide(uri) : std::string();
  CoTaskMemFree(uri);
  if (address.empty()) return;
  logLine("the runtime refused the certificate of " + comparableHost(address));
  noteCertificateLetThrough(*Bridge, address);
}

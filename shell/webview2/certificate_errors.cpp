// The server certificates the runtime could not verify. Whatever the user
// then does on the runtime's own warning page, a host that presented one in
// this run is no better than plain HTTP to the page functions: anyone on the
// way may have written its pages (bridge/sender.h). Runtimes before
// ICoreWebView2_14 do not report them; the log says so once.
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
  ICoreWebView2_14* reporting = nullptr;
  HRESULT result = WebView->lpVtbl->QueryInterface(WebView, ICoreWebView2_14::Iid,
                                                   reinterpret_cast<void**>(&reporting));
  if (FAILED(result) || reporting == nullptr) {
    logLine("this WebView2 Runtime does not report refused certificates");
    return;
  }
  CertificateErrorHandler = makeCertificateErrorHandler(this);
  EventRegistrationToken token{};
  result = reporting->lpVtbl->add_ServerCertificateErrorDetected(reporting, CertificateErrorHandler,
                                                                 &token);
  if (FAILED(result)) {
    logLine("Subscribing to refused certificates failed with " + hex8(result));
    detachCallback(CertificateErrorHandler);
    reporting->lpVtbl->Base.Release(reinterpret_cast<ICoreWebView2*>(reporting));
    return;
  }
  CertificateReporter = reporting;
  CertificateErrorToken = token;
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
  noteCertificateLetThrough(*this, address);
}

void windowsHost::stopWatchingCertificateErrors() {
  detachCallback(CertificateErrorHandler);
  if (CertificateReporter == nullptr) return;
  if (CertificateErrorToken) {
    CertificateReporter->lpVtbl->remove_ServerCertificateErrorDetected(CertificateReporter,
                                                                       *CertificateErrorToken);
  }
  CertificateErrorToken.reset();
  CertificateReporter->lpVtbl->Base.Release(reinterpret_cast<ICoreWebView2*>(CertificateReporter));
  CertificateReporter = nullptr;
}

// The shell's own page for an address that cannot be loaded, in place of
// the engine's bare line of text: what happened, the address, Retry, and in
// the main window Change server; for a refused certificate its reasons and
// fingerprint; for a plain HTTP server behind an https:// address the offer
// to use http:// instead.
#include "shell/webkitgtk/load_errors.h"

#include <string>

#include "base/log.h"
#include "base/random_token.h"
#include "base/url.h"
#include "bridge/bridge.h"
#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/plain_http_probe.h"
#include "shell/webkitgtk/shell_page_actions.h"
#include "shell/webkitgtk/shell_pages.h"

namespace {

static_assert(ioErrorCode::partialInput == G_IO_ERROR_PARTIAL_INPUT);
static_assert(ioErrorCode::timedOut == G_IO_ERROR_TIMED_OUT);
static_assert(ioErrorCode::cancelled == G_IO_ERROR_CANCELLED);
static_assert(ioErrorCode::hostNotFound == G_IO_ERROR_HOST_NOT_FOUND);
static_assert(ioErrorCode::hostUnreachable == G_IO_ERROR_HOST_UNREACHABLE);
static_assert(ioErrorCode::networkUnreachable == G_IO_ERROR_NETWORK_UNREACHABLE);
static_assert(ioErrorCode::connectionRefused == G_IO_ERROR_CONNECTION_REFUSED);
static_assert(ioErrorCode::connectionClosed == G_IO_ERROR_CONNECTION_CLOSED);
static_assert(ioErrorCode::notConnected == G_IO_ERROR_NOT_CONNECTED);
static_assert(resolverErrorCode::notFound == G_RESOLVER_ERROR_NOT_FOUND);
static_assert(resolverErrorCode::temporaryFailure == G_RESOLVER_ERROR_TEMPORARY_FAILURE);
static_assert(webkitNetworkErrorCode::cancelled == WEBKIT_NETWORK_ERROR_CANCELLED);

errorDomain domainOf(const GError* error) {
  if (error->domain == WEBKIT_NETWORK_ERROR) return errorDomain::webkitNetwork;
  if (error->domain == WEBKIT_POLICY_ERROR) return errorDomain::webkitPolicy;
  if (error->domain == G_IO_ERROR) return errorDomain::io;
  if (error->domain == G_RESOLVER_ERROR) return errorDomain::resolver;
  if (error->domain == G_TLS_ERROR) return errorDomain::tls;
  return errorDomain::other;
}

// The main window's pages lead back to the setup page, unless the
// administrator locked the server.
bool userMayChangeServer(const browserWindow& window) {
  pageBridge* bridge = pageBridgeOf(window);
  return bridge != nullptr && !bridge->ServerLocked;
}

void showLoadError(browserWindow& window, loadFailure failure, const std::string& address,
                   const std::string& engineMessage, const std::string& plainAddress) {
  loadErrorPage page;
  page.Failure = failure;
  page.Address = address;
  page.EngineMessage = engineMessage;
  page.Nonce = randomHexToken();
  page.PageKey = shellPageKeyFor(window);
  page.ChangeServer = userMayChangeServer(window);
  page.PlainHttpAddress = plainAddress;
  showShellPage(window, loadErrorPageHtml(page), address, page.Nonce, nullptr);
}

// Only for the stored server itself, in the main window: the offer stores
// an address, and another host has no business there.
bool mayOfferPlainHttp(const browserWindow& window, const std::string& address) {
  std::string serverHost = storedServerHost(window);
  if (!userMayChangeServer(window) || serverHost.empty() ||
      plainHttpOffer(*window.ServerAddress).empty()) {
    return false;
  }
  return comparableHost(address) == serverHost && !plainHttpAddress(address).empty();
}

// Asks the server whether it speaks plain HTTP, then shows the page that
// fits; nothing when the view has begun another load meanwhile.
void probeThenShow(browserWindow& window, const std::string& address,
                   const std::string& engineMessage) {
  std::string host = comparableHost(address);
  if (host.empty()) {
    showLoadError(window, loadFailure::secureConnection, address, engineMessage, "");
    return;
  }
  // The socket takes an IPv6 address without its brackets.
  if (host.front() == '[') host = host.substr(1, host.size() - 2);
  int port = portNumber(splitUrl(address).Port).value_or(defaultPort("https"));

  auto* view = WEBKIT_WEB_VIEW(g_object_ref(window.View));
  // A late answer for an older load must not cover a newer one.
  unsigned generation = window.Page.LoadsStarted;
  // What the offer stores is the stored address, whatever the failing
  // page's path says: a page may pick that path to carry the window off.
  std::string offer = plainHttpOffer(*window.ServerAddress);
  probePlainHttp(host, port, [view, generation, address, engineMessage, offer](bool answersHttp) {
    browserWindow* shown = browserWindowOfView(view);
    if (shown != nullptr && shown->Page.LoadsStarted == generation) {
      if (answersHttp) {
        logLine("the server at " + urlOrigin(address) + " answers plain HTTP");
        showLoadError(*shown, loadFailure::plainHttp, address, engineMessage, offer);
      } else {
        showLoadError(*shown, loadFailure::secureConnection, address, engineMessage, "");
      }
    }
    g_object_unref(view);
  });
}

gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  browserWindow* window = browserWindowOfView(view);
  if (window == nullptr || uri == nullptr || error == nullptr) return FALSE;
  loadFailure failure = classifyLoadError(domainOf(error), error->code);
  if (failure == loadFailure::none) return FALSE;
  std::string address = uri;
  std::string message = error->message != nullptr ? error->message : "";
  // The origin only: the rest of the address may carry private data.
  logLine("cannot load a page from " + urlOrigin(address) + " (" +
          std::string(failureName(failure)) + "): " + message);
  if (failure == loadFailure::secureConnection && mayOfferPlainHttp(*window, address)) {
    probeThenShow(*window, address, message);
  } else {
    showLoadError(*window, failure, address, message, "");
  }
  return TRUE;
}

std::string sha256Fingerprint(GTlsCertificate* certificate) {
  GByteArray* der = nullptr;
  g_object_get(certificate, "certificate", &der, nullptr);
  if (der == nullptr) return std::string();
  gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, der->data, der->len);
  std::string text = fingerprintText(digest != nullptr ? digest : "");
  g_free(digest);
  g_byte_array_unref(der);
  return text;
}

gboolean onTlsErrors(WebKitWebView* view, gchar* uri, GTlsCertificate* certificate,
                     GTlsCertificateFlags flags, gpointer) {
  browserWindow* window = browserWindowOfView(view);
  if (window == nullptr || uri == nullptr || certificate == nullptr) return FALSE;
  loadErrorPage page;
  page.Failure = loadFailure::certificate;
  page.Address = uri;
  page.CertificateFlags = static_cast<unsigned>(flags);
  page.Fingerprint = sha256Fingerprint(certificate);
  page.Nonce = randomHexToken();
  page.PageKey = shellPageKeyFor(*window);
  page.ChangeServer = userMayChangeServer(*window);
  page.MayContinue = window->IsMain;
  logLine("refused the certificate of " + comparableHost(uri) + " (flags " +
          std::to_string(page.CertificateFlags) + "), SHA-256 " + page.Fingerprint);
  showShellPage(*window, loadErrorPageHtml(page), page.Address, page.Nonce, certificate);
  return TRUE;
}

}  // namespace

void attachLoadErrorPages(browserWindow& window) {
  g_signal_connect(window.View, "load-failed", G_CALLBACK(&onLoadFailed), nullptr);
  g_signal_connect(window.View, "load-failed-with-tls-errors", G_CALLBACK(&onTlsErrors), nullptr);
}

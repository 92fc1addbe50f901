// The shell's own pages shown in place of a document: an address that
// cannot be loaded, a certificate the engine refused, web content that
// stopped. Plain values in, HTML out, no display needed; every text that
// comes from outside (addresses, the engine's messages) is escaped for the
// place it goes to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The name under which the shell's pages reach the host
// (window.webkit.messageHandlers.<name>): "<nonce> <action>".
inline constexpr const char* shellPageHandlerName = "corvaneShellPage";

// Where an engine error comes from; the codes within each are those of the
// GIO and WebKit enums (checked against them where the host maps them).
enum class errorDomain { webkitNetwork, webkitPolicy, io, resolver, tls, other };

namespace ioErrorCode {
inline constexpr int partialInput = 34, timedOut = 24, cancelled = 19, hostNotFound = 28,
                     hostUnreachable = 37, networkUnreachable = 38, connectionRefused = 39,
                     connectionClosed = 44, notConnected = 45;
}
namespace resolverErrorCode {
inline constexpr int notFound = 0, temporaryFailure = 1;
}
namespace webkitNetworkErrorCode {
inline constexpr int cancelled = 302;
}

// What the user is told. none: not a failure (a cancelled load, a navigation
// that became a download or was stopped by a policy), the engine's business.
enum class loadFailure {
  none,
  refused,
  nameNotFound,
  timedOut,
  unreachable,
  connectionReset,
  secureConnection,
  plainHttp,  // a secure connection failed because the server answers plain HTTP
  certificate,
  other
};

loadFailure classifyLoadError(errorDomain domain, int code);

// The word of the log for a failure ("refused", "name not found", ...).
std::string_view failureName(loadFailure failure);

struct loadErrorPage {
  loadFailure Failure = loadFailure::other;
  std::string Address;        // the address that failed
  std::string EngineMessage;  // the engine's own words, shown small
  std::string Nonce;          // the page's key to the host's handler
  std::string PageKey;        // its key to the page functions (main window only)
  bool ChangeServer = false;  // the page functions are there (the main window)
  // certificate: GTlsCertificateFlags and the SHA-256 fingerprint as shown.
  unsigned CertificateFlags = 0;
  std::string Fingerprint;
  bool MayContinue = false;  // certificate: offer the exception for this run
  // plainHttp: the address offered instead, handed to qvSaveServer.
  std::string PlainHttpAddress;
};

std::string loadErrorPageHtml(const loadErrorPage& page);

struct crashPage {
  std::string Address;  // the address that was shown; empty for a page of the shell
  bool MemoryLimit = false;
  std::string Nonce;
  std::string PageKey;  // its key to the page functions (main window only)
  // Reload brings back the setup page (qvChangeServer) instead of an address.
  bool ReloadSetupPage = false;
};

std::string crashPageHtml(const crashPage& page);

// Each problem of a GTlsCertificateFlags value in plain words, "中文 / English".
std::vector<std::string> certificateProblems(unsigned flags);

// A hexadecimal digest as openssl shows fingerprints: upper case, bytes
// joined by colons.
std::string fingerprintText(std::string_view hexDigest);

// The http:// address for an https:// one, the port kept (443 written out
// when the address had none): the same server, spoken to in plain HTTP.
// Empty for any other address.
std::string plainHttpAddress(std::string_view httpsAddress);

// What the plain-HTTP offer stores: the stored server's own address spoken
// to in plain HTTP (an http:// one as it is), never the failing page's,
// which any page can choose. Empty when the stored address is neither.
std::string plainHttpOffer(std::string_view storedServer);

// What a message to the shell pages' handler asks, if it carries the nonce.
enum class shellPageAction { none, retry, continueAnyway };
shellPageAction readShellPageMessage(std::string_view message, std::string_view nonce);

// An address as shown on a page: at most maxShownAddress bytes, cut at a
// character boundary and ended with "…" when longer.
inline constexpr std::size_t maxShownAddress = 300;
std::string shownAddress(std::string_view address);

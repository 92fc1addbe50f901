#include "shell/webkitgtk/shell_pages.h"

#include "base/ascii.h"
#include "base/json.h"
#include "base/template_fill.h"
#include "base/text.h"
#include "base/url.h"
#include "pages/webkitgtk/page_resources.h"
#include "shell/webkitgtk/texts.h"

namespace {

// At most limit bytes, never cutting a UTF-8 sequence, "…" where cut.
std::string shortened(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  return std::string(cutAtCharacter(text, limit)) + "…";
}

// What a page of the template shows besides its words: every outside text
// in it escaped for its place.
struct pageParts {
  std::string_view Address;  // the address the page stands for; empty: none shown
  std::string_view Nonce;
  std::string_view PageKey;
  std::string_view Offered;  // the address the plain-HTTP offer stores
  bool LoadFailed = false;   // the page of a load that failed: the engine's words, Retry
  std::string Engine;
  bool Certificate = false;  // a refused certificate's problems and fingerprint
  std::string Problems;
  std::string Fingerprint;
  bool Change = false;    // Change server
  bool Continue = false;  // the exception for this run
  bool Stopped = false;   // the page of stopped web content: Reload
  bool ReloadSetupPage = false;
};

std::string pageHtml(const texts::pageWords& said, const pageParts& parts) {
  std::string address = markupEscaped(shownAddress(parts.Address));
  std::string offered = markupEscaped(shownAddress(parts.Offered));
  std::string key = jsonStringContent(parts.PageKey);
  std::string nonce = jsonStringContent(parts.Nonce);
  std::string offeredText = jsonStringContent(parts.Offered);
  std::string handler = jsonStringContent(shellPageHandlerName);
  const templateValue values[] = {
      {"HEADING", said.Heading},
      {"CHINESE", said.Chinese},
      {"ENGLISH", said.English},
      {"ADDRESS", address},
      {"ENGINE", parts.Engine},
      {"PROBLEMS", parts.Problems},
      {"FINGERPRINT", parts.Fingerprint},
      {"OFFERED_SHOWN", offered},
      {"KEY", key},
      {"NONCE", nonce},
      {"OFFERED", offeredText},
      {"HANDLER", handler},
  };
  // Retry and continue go to the host with the page's nonce; the other
  // buttons are the page functions, which the bridge answers for the
  // shell's pages. The exception is one deliberate step away: its button
  // waits in a disclosure that starts closed.
  const templateSection sections[] = {
      {"ADDRESS", !parts.Address.empty()},
      {"LOAD_FAILED", parts.LoadFailed},
      {"CERTIFICATE", parts.Certificate},
      {"OFFER", !parts.Offered.empty()},
      {"CHANGE", parts.Change},
      {"CONTINUE", parts.Continue},
      {"STOPPED", parts.Stopped},
      {"RELOAD_SETUP_PAGE", parts.ReloadSetupPage},
  };
  return fillTemplate(shellPageTemplate(), values, sections);
}

}  // namespace

loadFailure classifyLoadError(errorDomain domain, int code) {
  switch (domain) {
    case errorDomain::webkitPolicy:
      return loadFailure::none;
    case errorDomain::webkitNetwork:
      return code == webkitNetworkErrorCode::cancelled ? loadFailure::none : loadFailure::other;
    case errorDomain::resolver:
      return code == resolverErrorCode::notFound || code == resolverErrorCode::temporaryFailure
                 ? loadFailure::nameNotFound
                 : loadFailure::other;
    case errorDomain::tls:
      return loadFailure::secureConnection;
    case errorDomain::io:
      switch (code) {
        case ioErrorCode::cancelled:
          return loadFailure::none;
        case ioErrorCode::connectionRefused:
          return loadFailure::refused;
        case ioErrorCode::hostNotFound:
          return loadFailure::nameNotFound;
        case ioErrorCode::timedOut:
          return loadFailure::timedOut;
        case ioErrorCode::hostUnreachable:
        case ioErrorCode::networkUnreachable:
          return loadFailure::unreachable;
        case ioErrorCode::connectionClosed:
        case ioErrorCode::notConnected:
        case ioErrorCode::partialInput:
          return loadFailure::connectionReset;
        default:
          return loadFailure::other;
      }
    case errorDomain::other:
      break;
  }
  return loadFailure::other;
}

std::string_view failureName(loadFailure failure) {
  switch (failure) {
    case loadFailure::none:
      return "not a failure";
    case loadFailure::refused:
      return "refused";
    case loadFailure::nameNotFound:
      return "name not found";
    case loadFailure::timedOut:
      return "timed out";
    case loadFailure::unreachable:
      return "unreachable";
    case loadFailure::connectionReset:
      return "connection reset";
    case loadFailure::secureConnection:
      return "secure connection failed";
    case loadFailure::plainHttp:
      return "plain HTTP on https";
    case loadFailure::certificate:
      return "certificate refused";
    case loadFailure::other:
      break;
  }
  return "failed";
}

std::string loadErrorPageHtml(const loadErrorPage& page) {
  pageParts parts;
  parts.Address = page.Address;
  parts.Nonce = page.Nonce;
  parts.PageKey = page.PageKey;
  if (page.Failure == loadFailure::plainHttp) parts.Offered = page.PlainHttpAddress;
  parts.LoadFailed = true;
  parts.Engine = markupEscaped(shortened(page.EngineMessage, 500));
  parts.Certificate = page.Failure == loadFailure::certificate;
  if (parts.Certificate) {
    for (const std::string& problem : certificateProblems(page.CertificateFlags)) {
      parts.Problems += "<li>" + problem + "</li>\n";
    }
    parts.Fingerprint = markupEscaped(page.Fingerprint);
  }
  // Retry alone has the focus: Enter only ever tries again, and nothing is
  // stored without a deliberate click.
  parts.Change = page.ChangeServer;
  parts.Continue = parts.Certificate && page.MayContinue;
  return pageHtml(texts::loadFailureWords(page.Failure), parts);
}

std::string crashPageHtml(const crashPage& page) {
  pageParts parts;
  parts.Address = page.Address;
  parts.Nonce = page.Nonce;
  parts.PageKey = page.PageKey;
  parts.Stopped = true;
  parts.ReloadSetupPage = page.ReloadSetupPage;
  return pageHtml(texts::crashWords(page.MemoryLimit), parts);
}

std::vector<std::string> certificateProblems(unsigned flags) {
  std::vector<std::string> problems;
  unsigned left = flags;
  for (const texts::certificateProblemWords& each : texts::certificateProblemTexts) {
    if ((flags & each.Flag) != 0) problems.emplace_back(each.Text);
    left &= ~each.Flag;
  }
  // The generic bit, any bit GIO may add later, or no reason at all.
  if (left != 0 || problems.empty()) problems.emplace_back(texts::otherCertificateProblem);
  return problems;
}

std::string fingerprintText(std::string_view hexDigest) {
  std::string text;
  for (std::size_t i = 0; i < hexDigest.size(); ++i) {
    if (i > 0 && i % 2 == 0) text += ':';
    text += asciiUpper(hexDigest[i]);
  }
  return text;
}

std::string plainHttpAddress(std::string_view httpsAddress) {
  urlParts parts = splitUrl(httpsAddress);
  if (!equalsIgnoringAsciiCase(parts.Scheme, "https") || !parts.HasAuthority) return std::string();
  // User information has no place in a server address; offer nothing.
  if (parts.HasUserInfo || comparableHost(httpsAddress).empty()) return std::string();
  // The host and the rest as written: the same server, the address as stored.
  std::string_view port = parts.Port.empty() ? "443" : parts.Port;
  return "http://" + std::string(parts.Host) + ":" + std::string(port) + std::string(parts.Rest);
}

std::string plainHttpOffer(std::string_view storedServer) {
  urlParts parts = splitUrl(storedServer);
  if (equalsIgnoringAsciiCase(parts.Scheme, "http") && parts.HasAuthority) {
    return std::string(storedServer);
  }
  return plainHttpAddress(storedServer);
}

shellPageAction readShellPageMessage(std::string_view message, std::string_view nonce) {
  if (nonce.empty() || message.size() <= nonce.size() + 1) return shellPageAction::none;
  if (message.substr(0, nonce.size()) != nonce || message[nonce.size()] != ' ') {
    return shellPageAction::none;
  }
  std::string_view action = message.substr(nonce.size() + 1);
  if (action == "retry") return shellPageAction::retry;
  if (action == "continue") return shellPageAction::continueAnyway;
  return shellPageAction::none;
}

std::string shownAddress(std::string_view address) { return shortened(address, maxShownAddress); }

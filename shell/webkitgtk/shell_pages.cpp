#include "shell/webkitgtk/shell_pages.h"

#include "base/ascii.h"
#include "base/json.h"
#include "base/template_fill.h"
#include "base/text.h"
#include "base/url.h"
#include "pages/webkitgtk/page_resources.h"

namespace {

struct words {
  std::string_view Heading;  // "中文 / English"
  std::string_view Chinese;  // the explanation, in two lines
  std::string_view English;
};

words wordsFor(loadFailure failure) {
  switch (failure) {
    case loadFailure::refused:
      return {"无法连接 / Cannot connect", "服务器拒绝了连接，它可能没有运行。",
              "The server refused the connection; it may not be running."};
    case loadFailure::nameNotFound:
      return {"找不到服务器 / Server not found", "找不到这个服务器名称，请检查地址。",
              "The server's name could not be found; check the address."};
    case loadFailure::timedOut:
      return {"连接超时 / Connection timed out", "服务器没有及时响应。",
              "The server did not answer in time."};
    case loadFailure::unreachable:
      return {"无法访问服务器 / Server unreachable", "网络无法到达服务器，请检查网络连接。",
              "The network cannot reach the server; check your connection."};
    case loadFailure::connectionReset:
      return {"连接中断 / Connection interrupted", "服务器在发送页面时断开了连接。",
              "The server broke off the connection while sending the page."};
    case loadFailure::secureConnection:
      return {"安全连接失败 / Secure connection failed", "无法与服务器建立安全连接。",
              "A secure connection to the server could not be made."};
    case loadFailure::plainHttp:
      return {"服务器只用 HTTP / Server uses HTTP only",
              "此地址以 https:// 开头，但服务器以普通 HTTP 应答。",
              "This address starts with https://, but the server answers in plain HTTP."};
    case loadFailure::certificate:
      return {"证书不受信任 / Certificate not trusted",
              "服务器的证书未通过验证，此连接可能不安全。",
              "The server's certificate could not be verified; this connection may not be safe."};
    case loadFailure::none:
    case loadFailure::other:
      break;
  }
  return {"无法打开页面 / Cannot open the page", "页面无法加载。", "The page could not be loaded."};
}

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

std::string pageHtml(const words& said, const pageParts& parts) {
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
  return pageHtml(wordsFor(page.Failure), parts);
}

std::string crashPageHtml(const crashPage& page) {
  constexpr std::string_view heading = "页面已停止运行 / This page stopped working";
  words said{heading, "网页内容意外结束。", "The page's content ended unexpectedly."};
  if (page.MemoryLimit) {
    said = {heading, "网页使用的内存过多，已被停止。",
            "The page used too much memory and was stopped."};
  }
  pageParts parts;
  parts.Address = page.Address;
  parts.Nonce = page.Nonce;
  parts.PageKey = page.PageKey;
  parts.Stopped = true;
  parts.ReloadSetupPage = page.ReloadSetupPage;
  return pageHtml(said, parts);
}

std::vector<std::string> certificateProblems(unsigned flags) {
  struct problem {
    unsigned Flag;
    const char* Text;
  };
  // The bits of GTlsCertificateFlags, in their order.
  static const problem known[] = {
      {1u << 0,
       "证书的签发者不受信任（例如自签名证书） / The certificate's issuer is not trusted "
       "(for example, a self-signed certificate)"},
      {1u << 1,
       "证书不属于这个地址的主机 / The certificate does not belong to this address's host"},
      {1u << 2, "证书尚未生效 / The certificate is not valid yet"},
      {1u << 3, "证书已过期 / The certificate has expired"},
      {1u << 4, "证书已被吊销 / The certificate has been revoked"},
      {1u << 5, "证书使用了不安全的算法 / The certificate uses an insecure algorithm"},
  };
  constexpr const char* otherProblem =
      "检查证书时出现了其他错误 / Another error came up while checking the certificate";
  std::vector<std::string> problems;
  unsigned left = flags;
  for (const problem& each : known) {
    if ((flags & each.Flag) != 0) problems.emplace_back(each.Text);
    left &= ~each.Flag;
  }
  // The generic bit, any bit GIO may add later, or no reason at all.
  if (left != 0 || problems.empty()) problems.emplace_back(otherProblem);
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

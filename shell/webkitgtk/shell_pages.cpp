#include "shell/webkitgtk/shell_pages.h"

#include "base/ascii.h"
#include "base/json.h"
#include "base/text.h"
#include "base/url.h"
#include "bridge/scripts.h"

namespace {

// The look of the setup page: its background, box, dot, fonts and buttons.
constexpr std::string_view pageHead = R"(<!doctype html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>)";

constexpr std::string_view pageStyle = R"(</title>
<style>
html, body { margin: 0; height: 100%; background: #15171C; color: #fff; font: 15px/1.6 "Microsoft YaHei", "PingFang SC", sans-serif; }
main { min-height: 100%; display: grid; place-items: center; }
.box { width: 520px; padding: 24px 0; }
.dot { width: 12px; height: 12px; border-radius: 50%; background: #E8453C; margin-bottom: 18px; }
h1 { font-size: 22px; margin: 0 0 6px; }
p { color: #9A9EA6; margin: 0 0 18px; }
.address { word-break: break-all; margin: 0 0 4px; }
.engine { color: #6B6F77; font-size: 12px; word-break: break-word; margin: 0 0 18px; }
ul { color: #9A9EA6; margin: 0 0 12px; padding-left: 20px; }
.label { color: #9A9EA6; font-size: 13px; }
.fingerprint { font-family: monospace; font-size: 12px; word-break: break-all; margin: 0 0 6px; }
button, summary { display: block; box-sizing: border-box; margin-top: 12px; width: 100%; height: 42px; border: none; border-radius: 8px; background: #fff; color: #15171C; font: inherit; font-weight: 600; cursor: pointer; }
button.alt, summary { background: #23262D; color: #fff; border: 1px solid #3a3e46; }
summary { list-style: none; line-height: 40px; text-align: center; }
summary::-webkit-details-marker { display: none; }
button.danger { background: #E8453C; color: #fff; }
.warn { color: #9A9EA6; font-size: 13px; margin: 12px 0 0; }
</style>
</head>
<body>
<main>
<div class="box">
<div class="dot"></div>
)";

constexpr std::string_view pageEnd = R"(</div>
</main>
</body>
</html>
)";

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

void addHeading(std::string& html, std::string_view heading, std::string_view chinese,
                std::string_view english) {
  html += "<h1>";
  html += heading;
  html += "</h1>\n<p>";
  html += chinese;
  html += "<br>";
  html += english;
  html += "</p>\n";
}

void addAddress(std::string& html, std::string_view address) {
  if (address.empty()) return;
  html += "<div class=\"address\">" + markupEscaped(shownAddress(address)) + "</div>\n";
}

void addButton(std::string& html, std::string_view id, std::string_view style,
               std::string_view label, bool focused) {
  html += "<button id=\"";
  html += id;
  html += "\"";
  if (!style.empty()) {
    html += " class=\"";
    html += style;
    html += "\"";
  }
  if (focused) html += " autofocus";
  html += ">";
  html += label;
  html += "</button>\n";
}

void addCertificate(std::string& html, const loadErrorPage& page) {
  html += "<ul>\n";
  for (const std::string& problem : certificateProblems(page.CertificateFlags)) {
    html += "<li>" + problem + "</li>\n";
  }
  html += "</ul>\n<div class=\"label\">SHA-256 指纹 / SHA-256 fingerprint</div>\n";
  html += "<div class=\"fingerprint\">" + markupEscaped(page.Fingerprint) + "</div>\n";
}

// The exception is one deliberate step away: the button is inside a
// disclosure that starts closed.
void addContinue(std::string& html) {
  html +=
      "<details>\n<summary>详细信息 / Details…</summary>\n"
      "<p class=\"warn\">只有确认这是您自己的服务器时才继续。此例外只适用于这个证书和这个主机，"
      "Corvane 关闭后失效。<br>Continue only if you know this is your own server. The exception "
      "holds for this certificate and this host only, until Corvane closes.</p>\n";
  addButton(html, "continue", "danger", "继续访问 / Continue to this server for this run", false);
  html += "</details>\n";
}

// Buttons are bound by id; a button the page does not have is skipped.
// Retry and continue go to the host with the page's nonce; the others are
// the page functions, which the bridge answers for the shell's pages.
void addScript(std::string& html, std::string_view nonce, std::string_view pageKey,
               std::string_view offered, bool reloadSetupPage) {
  html += "<script>\n" + shellPageKeyScript(pageKey);
  html += "(function () {\n  var nonce = " + writeJsonString(nonce) + ";\n";
  html += "  var offered = " + writeJsonString(offered) + ";\n";
  html += "  var name = " + writeJsonString(shellPageHandlerName) + ";\n";
  html +=
      "  function ask(action) {\n"
      "    var handlers = window.webkit && window.webkit.messageHandlers;\n"
      "    if (handlers && handlers[name]) handlers[name].postMessage(nonce + \" \" + action);\n"
      "  }\n"
      "  function on(id, act) { var b = document.getElementById(id); if (b) b.onclick = act; }\n"
      "  on(\"retry\", function () { ask(\"retry\"); });\n"
      "  on(\"continue\", function () { ask(\"continue\"); });\n"
      "  on(\"change\", function () { window.qvChangeServer(); });\n"
      "  on(\"plain\", function () { window.qvSaveServer(offered); });\n";
  html += reloadSetupPage ? "  on(\"reload\", function () { window.qvChangeServer(); });\n"
                          : "  on(\"reload\", function () { ask(\"retry\"); });\n";
  html += "})();\n</script>\n";
}

std::string pageStart(std::string_view heading) {
  std::string html(pageHead);
  html += heading;
  html += pageStyle;
  return html;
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
  words said = wordsFor(page.Failure);
  std::string html = pageStart(said.Heading);
  addHeading(html, said.Heading, said.Chinese, said.English);
  addAddress(html, page.Address);
  html += "<div class=\"engine\">" + markupEscaped(shortened(page.EngineMessage, 500)) + "</div>\n";

  bool certificate = page.Failure == loadFailure::certificate;
  bool offer = page.Failure == loadFailure::plainHttp && !page.PlainHttpAddress.empty();
  if (certificate) addCertificate(html, page);
  if (offer) {
    html += "<div class=\"label\">可改用的地址 / Address to use instead</div>\n";
    addAddress(html, page.PlainHttpAddress);
    addButton(html, "plain", "", "改用 http:// 连接 / Connect with http:// instead", false);
  }
  // Enter only ever tries again: nothing is stored without a deliberate click.
  addButton(html, "retry", offer ? "alt" : "", "重试 / Retry", true);
  if (page.ChangeServer) addButton(html, "change", "alt", "更改服务器 / Change server", false);
  if (certificate && page.MayContinue) addContinue(html);
  addScript(html, page.Nonce, page.PageKey, offer ? page.PlainHttpAddress : std::string(), false);
  html += pageEnd;
  return html;
}

std::string crashPageHtml(const crashPage& page) {
  std::string_view heading = "页面已停止运行 / This page stopped working";
  std::string html = pageStart(heading);
  if (page.MemoryLimit) {
    addHeading(html, heading, "网页使用的内存过多，已被停止。",
               "The page used too much memory and was stopped.");
  } else {
    addHeading(html, heading, "网页内容意外结束。", "The page's content ended unexpectedly.");
  }
  addAddress(html, page.Address);
  addButton(html, "reload", "", "重新加载 / Reload", true);
  addScript(html, page.Nonce, page.PageKey, std::string(), page.ReloadSetupPage);
  html += pageEnd;
  return html;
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

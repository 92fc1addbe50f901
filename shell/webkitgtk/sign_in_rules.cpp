#include "shell/webkitgtk/sign_in_rules.h"

#include <optional>

#include "base/ascii.h"
#include "base/host_elision.h"
#include "base/text.h"
#include "base/url.h"
#include "base/url_host.h"

namespace {

std::string hostText(const signInAsker& asker) {
  std::string clean = plainLine(asciiLower(asker.Host), 1000);
  // An IPv6 address is written in brackets when a port follows.
  if (clean.find(':') != std::string::npos) return "[" + clean + "]";
  return elidedHost(clean, asciiLower(asker.RegistrableDomain), signInHostLimit);
}

bool isAnotherSite(const signInAsker& asker) {
  if (asker.Proxy || asker.ServerHost.empty()) return false;
  auto [host, valid] = browserHost(asker.Host);
  return !valid || host != asker.ServerHost;
}

void addNote(std::string& notes, const std::string& note) {
  if (!notes.empty()) notes += "\n";
  notes += note;
}

}  // namespace

signInWording signInWordingFor(const signInAsker& asker) {
  signInWording wording;
  wording.Title = "登录 / Sign in";
  std::string host = hostText(asker);
  if (isAnotherSite(asker)) {
    wording.Notes =
        "页面中的另一个网站要求登录，不是你的服务器。\nAnother site inside this page asks, not "
        "your server.";
  }
  if (asker.Proxy) {
    std::string place = host + (asker.Port != 0 ? ":" + std::to_string(asker.Port) : "");
    wording.Heading =
        "代理服务器 " + place + " 要求登录。\nThe proxy " + place + " asks you to sign in.";
  } else {
    std::string scheme = plainLine(asciiLower(asker.Scheme), 20);
    std::optional<int> port;
    if (asker.Port != 0) port = static_cast<int>(asker.Port);
    std::string origin = originOf(scheme, host, port);
    wording.Heading = origin + " 要求登录。\n" + origin + " asks you to sign in.";
    if (scheme != "https") {
      addNote(wording.Notes,
              "与此网站的连接不是私密连接。\nYour connection to this site is not private.");
    }
  }
  if (asker.Retry) {
    addNote(wording.Notes,
            "用户名或密码不正确，请重试。\nThe user name or password was not accepted. "
            "Try again.");
  }
  return wording;
}

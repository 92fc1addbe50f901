#include "shell/webkitgtk/sign_in_rules.h"

#include "base/ascii.h"
#include "base/text.h"

namespace {

unsigned defaultPortOf(const std::string& scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return 0;
}

std::string hostText(const std::string& host) {
  std::string clean = plainLine(asciiLower(host), 120);
  // An IPv6 address is written in brackets when a port follows.
  return clean.find(':') != std::string::npos ? "[" + clean + "]" : clean;
}

}  // namespace

signInWording signInWordingFor(const signInAsker& asker) {
  signInWording wording;
  wording.Title = "登录 / Sign in";
  std::string host = hostText(asker.Host);
  if (asker.Proxy) {
    std::string place = host + (asker.Port != 0 ? ":" + std::to_string(asker.Port) : "");
    wording.Heading =
        "代理服务器 " + place + " 要求登录。\nThe proxy " + place + " asks you to sign in.";
  } else {
    std::string scheme = plainLine(asciiLower(asker.Scheme), 20);
    std::string origin = scheme + "://" + host;
    if (asker.Port != 0 && asker.Port != defaultPortOf(scheme)) {
      origin += ":" + std::to_string(asker.Port);
    }
    wording.Heading = origin + " 要求登录。\n" + origin + " asks you to sign in.";
    if (scheme != "https") {
      wording.Notes = "与此网站的连接不是私密连接。\nYour connection to this site is not private.";
    }
  }
  if (asker.Retry) {
    if (!wording.Notes.empty()) wording.Notes += "\n";
    wording.Notes +=
        "用户名或密码不正确，请重试。\nThe user name or password was not accepted. "
        "Try again.";
  }
  return wording;
}

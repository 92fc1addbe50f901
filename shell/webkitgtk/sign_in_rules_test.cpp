/*
 * Checks signInWordingFor case by case against the exact two-language heading and notes each asker
 * must give, with the same title every time. SCOPED_TRACE labels each case so a failure names it.
 */
#include "shell/webkitgtk/sign_in_rules.h"

#include <gtest/gtest.h>

namespace {

// In the long-host case the expected host is one ellipsis, 20 letters and a 27-character end, 48
// in all, which is signInHostLimit.
TEST(SignInWording, says_who_asks_and_whether_the_connection_is_private) {
  // Expected for any scheme but https, and never for a proxy, whose heading carries no scheme.
  const std::string notPrivate =
      "与此网站的连接不是私密连接。\nYour connection to this site is not private.";
  // Comes first of the notes when the asking host differs from ServerHost; a sub-domain of the
  // stored server counts as different, while the same host in capitals does not.
  const std::string otherSite =
      "页面中的另一个网站要求登录，不是你的服务器。\nAnother site inside this page asks, not your "
      "server.";
  // 48 characters of the host: the ellipsis and the host's end.
  const std::string longHost =
      "https://\u2026" + std::string(20, 'a') + ".verifyverify.attacker.test";
  // Comes last of the notes whenever Retry is set, for a server or a proxy.
  const std::string refused =
      "用户名或密码不正确，请重试。\nThe user name or password was not accepted. Try again.";
  // One asker and the heading and notes it must produce; an empty Notes means no note at all.
  struct wordingCase {
    const char* Label;
    signInAsker Asker;
    std::string Heading;
    std::string Notes;
  };
  // Each asker is written in signInAsker's field order: Proxy, Scheme, Host, Port, Retry,
  // RegistrableDomain, ServerHost.
  const wordingCase cases[] = {
      {"a server over https",
       {false, "https", "app.example", 0, false, "", ""},
       "https://app.example 要求登录。\nhttps://app.example asks you to sign in.",
       ""},
      {"the scheme's own port left out",
       {false, "https", "app.example", 443, false, "", ""},
       "https://app.example 要求登录。\nhttps://app.example asks you to sign in.",
       ""},
      {"plain http, another port",
       {false, "http", "127.0.0.1", 8080, false, "", ""},
       "http://127.0.0.1:8080 要求登录。\nhttp://127.0.0.1:8080 asks you to sign in.",
       notPrivate},
      {"a host in capitals",
       {false, "HTTPS", "App.Example", 0, false, "", ""},
       "https://app.example 要求登录。\nhttps://app.example asks you to sign in.",
       ""},
      {"an IPv6 host",
       {false, "https", "::1", 8443, false, "", ""},
       "https://[::1]:8443 要求登录。\nhttps://[::1]:8443 asks you to sign in.",
       ""},
      {"a host with a line break",
       {false, "https", "a.example\nphish", 0, false, "", ""},
       "https://a.example phish 要求登录。\nhttps://a.example phish asks you to sign in.",
       ""},
      {"a refused answer",
       {false, "https", "app.example", 0, true, "", ""},
       "https://app.example 要求登录。\nhttps://app.example asks you to sign in.",
       refused},
      {"refused over plain http",
       {false, "http", "app.example", 0, true, "", ""},
       "http://app.example 要求登录。\nhttp://app.example asks you to sign in.",
       notPrivate + "\n" + refused},
      {"a long host keeps its registrable domain",
       {false, "https",
        "erp.corp.example.com." + std::string(100, 'a') + ".verifyverify.attacker.test", 0, false,
        "attacker.test", ""},
       longHost + " 要求登录。\n" + longHost + " asks you to sign in.",
       ""},
      {"the stored server's host, in another spelling",
       {false, "https", "APP.example", 0, false, "", "app.example"},
       "https://app.example 要求登录。\nhttps://app.example asks you to sign in.",
       ""},
      {"another site than the stored server",
       {false, "http", "login.ads.test", 0, false, "ads.test", "app.example"},
       "http://login.ads.test 要求登录。\nhttp://login.ads.test asks you to sign in.",
       otherSite + "\n" + notPrivate},
      {"a sub-domain of the stored server is another site",
       {false, "https", "sso.app.example", 0, false, "", "app.example"},
       "https://sso.app.example 要求登录。\nhttps://sso.app.example asks you to sign in.",
       otherSite},
      {"a proxy",
       {true, "https", "proxy.corp", 3128, false, "", ""},
       "代理服务器 proxy.corp:3128 要求登录。\nThe proxy proxy.corp:3128 asks you to sign in.",
       ""},
      {"a proxy is no site inside the page",
       {true, "", "proxy.corp", 3128, false, "", "app.example"},
       "代理服务器 proxy.corp:3128 要求登录。\nThe proxy proxy.corp:3128 asks you to sign in.",
       ""},
      {"a proxy refused an answer",
       {true, "", "proxy.corp", 3128, true, "", ""},
       "代理服务器 proxy.corp:3128 要求登录。\nThe proxy proxy.corp:3128 asks you to sign in.",
       refused},
  };
  // The proxy cases keep their port after a colon, while a server's https port 443 is left out of
  // the origin.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    signInWording wording = signInWordingFor(c.Asker);
    EXPECT_EQ(wording.Title, "登录 / Sign in");
    EXPECT_EQ(wording.Heading, c.Heading);
    EXPECT_EQ(wording.Notes, c.Notes);
  }
}

}  // namespace

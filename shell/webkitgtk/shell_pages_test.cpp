#include "shell/webkitgtk/shell_pages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(LoadErrorKinds, each_engine_error_is_told_or_left_to_the_engine) {
  struct kindCase {
    const char* Label;
    errorDomain Domain;
    int Code;
    loadFailure Expected;
  };
  const kindCase cases[] = {
      {"refused", errorDomain::io, ioErrorCode::connectionRefused, loadFailure::refused},
      {"resolver: no such name", errorDomain::resolver, resolverErrorCode::notFound,
       loadFailure::nameNotFound},
      {"resolver: no answer now", errorDomain::resolver, resolverErrorCode::temporaryFailure,
       loadFailure::nameNotFound},
      {"resolver: internal", errorDomain::resolver, 2, loadFailure::other},
      {"io: host not found", errorDomain::io, ioErrorCode::hostNotFound, loadFailure::nameNotFound},
      {"timed out", errorDomain::io, ioErrorCode::timedOut, loadFailure::timedOut},
      {"host unreachable", errorDomain::io, ioErrorCode::hostUnreachable, loadFailure::unreachable},
      {"network unreachable", errorDomain::io, ioErrorCode::networkUnreachable,
       loadFailure::unreachable},
      {"reset mid-response", errorDomain::io, ioErrorCode::connectionClosed,
       loadFailure::connectionReset},
      {"not connected", errorDomain::io, ioErrorCode::notConnected, loadFailure::connectionReset},
      {"body cut short", errorDomain::io, ioErrorCode::partialInput, loadFailure::connectionReset},
      {"io: cancelled", errorDomain::io, ioErrorCode::cancelled, loadFailure::none},
      {"io: anything else", errorDomain::io, 0, loadFailure::other},
      {"tls handshake", errorDomain::tls, 1, loadFailure::secureConnection},
      {"tls certificate", errorDomain::tls, 2, loadFailure::secureConnection},
      {"webkit: cancelled", errorDomain::webkitNetwork, webkitNetworkErrorCode::cancelled,
       loadFailure::none},
      {"webkit: failed", errorDomain::webkitNetwork, 399, loadFailure::other},
      {"webkit: unknown protocol", errorDomain::webkitNetwork, 301, loadFailure::other},
      {"became a download", errorDomain::webkitPolicy, 102, loadFailure::none},
      {"mime type not shown", errorDomain::webkitPolicy, 100, loadFailure::none},
      {"restricted port", errorDomain::webkitPolicy, 103, loadFailure::none},
      {"unknown domain", errorDomain::other, 39, loadFailure::other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(classifyLoadError(c.Domain, c.Code), c.Expected);
  }
}

TEST(CertificateProblems, every_flag_in_plain_words_chinese_first) {
  struct flagCase {
    unsigned Flags;
    std::vector<std::string> Starts;  // the Chinese beginning of each line, in order
  };
  const flagCase cases[] = {
      {1, {"证书的签发者不受信任"}},
      {3, {"证书的签发者不受信任", "证书不属于这个地址的主机"}},
      {4 | 8, {"证书尚未生效", "证书已过期"}},
      {16 | 32, {"证书已被吊销", "证书使用了不安全的算法"}},
      {64, {"检查证书时出现了其他错误"}},
      // A bit GIO may add one day, or no bit at all, still gives a reason.
      {128, {"检查证书时出现了其他错误"}},
      {0, {"检查证书时出现了其他错误"}},
      {64 | 128 | 1, {"证书的签发者不受信任", "检查证书时出现了其他错误"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Flags);
    std::vector<std::string> problems = certificateProblems(c.Flags);
    ASSERT_EQ(problems.size(), c.Starts.size());
    for (std::size_t i = 0; i < problems.size(); ++i) {
      EXPECT_EQ(problems[i].rfind(c.Starts[i], 0), 0u) << problems[i];
      EXPECT_TRUE(has(problems[i], " / ")) << problems[i];
    }
  }
}

TEST(CertificateProblems, the_fingerprint_is_written_as_openssl_writes_it) {
  EXPECT_EQ(fingerprintText("53966c51c83d"), "53:96:6C:51:C8:3D");
  EXPECT_EQ(fingerprintText(""), "");
  EXPECT_EQ(fingerprintText("a"), "A");
}

TEST(PlainHttpOffer, the_same_server_and_port_spoken_to_in_http) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://192.0.2.7:8000", "http://192.0.2.7:8000"},
      {"https://192.0.2.7:8000/", "http://192.0.2.7:8000/"},
      {"https://host.example/app/?q=1#top", "http://host.example:443/app/?q=1#top"},
      {"HTTPS://Host.Example:8443?x", "http://Host.Example:8443?x"},
      {"https://[2001:db8::1]:8000/x", "http://[2001:db8::1]:8000/x"},
      {"https://[2001:db8::1]/x", "http://[2001:db8::1]:443/x"},
      {"https://host:/x", "http://host:443/x"},
      {"http://192.0.2.7:8000/", ""},
      {"about:blank", ""},
      {"https://", ""},
      {"https:///path", ""},
      {"https://user:secret@host/", ""},
      {"https://[2001:db8::1/x", ""},
  };
  for (const auto& [address, expected] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(plainHttpAddress(address), expected);
  }
}

TEST(ShellPageMessages, only_the_pages_nonce_and_a_known_action_count) {
  const std::string nonce = "0123456789abcdef0123456789abcdef";
  const std::pair<std::string, shellPageAction> cases[] = {
      {nonce + " retry", shellPageAction::retry},
      {nonce + " continue", shellPageAction::continueAnyway},
      {nonce + " reload", shellPageAction::none},
      {nonce + " retry ", shellPageAction::none},
      {nonce + "retry", shellPageAction::none},
      {nonce + " ", shellPageAction::none},
      {nonce, shellPageAction::none},
      {"x" + nonce + " retry", shellPageAction::none},
      {nonce.substr(1) + " retry", shellPageAction::none},
      {" retry", shellPageAction::none},
      {"", shellPageAction::none},
  };
  for (const auto& [message, expected] : cases) {
    SCOPED_TRACE(message);
    EXPECT_EQ(readShellPageMessage(message, nonce), expected);
  }
  // A page without a nonce accepts nothing, not even an empty one.
  EXPECT_EQ(readShellPageMessage(" retry", ""), shellPageAction::none);
}

// Outside text that tries to leave its place in the page.
const std::string hostile =
    "https://evil.example/\"><img src=x onerror=alert(1)>'</script><script>alert(2)</script>"
    "\xE2\x80\xA8&amp;";

void expectNothingBrokeOut(const std::string& html) {
  EXPECT_FALSE(has(html, "<img"));
  EXPECT_EQ(count(html, "<script"), 1u);
  EXPECT_EQ(count(html, "</script>"), 1u);
  std::size_t script = html.find("<script>");
  std::string code = html.substr(script, html.find("</script>") - script);
  EXPECT_FALSE(has(code, "\xE2\x80\xA8"));  // it would end a line of the script
}

TEST(LoadErrorPage, outside_text_is_escaped_wherever_it_goes) {
  loadErrorPage page;
  page.Failure = loadFailure::plainHttp;
  page.Address = hostile;
  page.EngineMessage = hostile;
  page.PlainHttpAddress = hostile;
  page.Fingerprint = hostile;
  page.Nonce = "n0nce";
  page.ChangeServer = true;
  std::string html = loadErrorPageHtml(page);
  expectNothingBrokeOut(html);
  EXPECT_TRUE(has(html, "&lt;img src=x onerror=alert(1)&gt;&#39;"));
  EXPECT_TRUE(has(html, "&amp;amp;"));
  // In the script the offered address is a JSON string, its tags escaped.
  EXPECT_TRUE(has(html, "\\u003c/script\\u003e"));

  page.Failure = loadFailure::certificate;
  page.MayContinue = true;
  expectNothingBrokeOut(loadErrorPageHtml(page));

  crashPage crashed;
  crashed.Address = hostile;
  crashed.Nonce = "n0nce";
  expectNothingBrokeOut(crashPageHtml(crashed));
}

TEST(LoadErrorPage, the_buttons_fit_the_window_and_the_failure) {
  struct buttonCase {
    const char* Label;
    loadFailure Failure;
    bool Main;
    bool MayContinue;
    const char* Offer;
    std::vector<const char*> Present;
    std::vector<const char*> Absent;
  };
  const buttonCase cases[] = {
      {"refused, main window",
       loadFailure::refused,
       true,
       false,
       "",
       {"重试 / Retry", "更改服务器 / Change server", "无法连接 / Cannot connect"},
       {"id=\"plain\"", "id=\"continue\""}},
      {"refused, popup",
       loadFailure::refused,
       false,
       false,
       "",
       {"重试 / Retry"},
       {"id=\"change\"", "id=\"plain\"", "id=\"continue\""}},
      {"plain HTTP, main window",
       loadFailure::plainHttp,
       true,
       false,
       "http://h:443/",
       {"改用 http:// 连接 / Connect with http:// instead", "http://h:443/", "id=\"change\""},
       {"id=\"continue\""}},
      {"plain HTTP without an address",
       loadFailure::plainHttp,
       true,
       false,
       "",
       {"重试 / Retry"},
       {"id=\"plain\""}},
      {"certificate, main window",
       loadFailure::certificate,
       true,
       true,
       "",
       {"<details>", "详细信息 / Details…", "Continue to this server for this run", "SHA-256",
        "AB:CD"},
       {"id=\"plain\""}},
      {"certificate, popup",
       loadFailure::certificate,
       false,
       false,
       "",
       {"SHA-256", "AB:CD", "证书的签发者不受信任"},
       {"<details>", "id=\"continue\"", "id=\"change\""}},
      {"name not found",
       loadFailure::nameNotFound,
       true,
       false,
       "",
       {"找不到服务器 / Server not found"},
       {}},
      {"reset",
       loadFailure::connectionReset,
       true,
       false,
       "",
       {"连接中断 / Connection interrupted"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    loadErrorPage page;
    page.Failure = c.Failure;
    page.Address = "https://h/";
    page.ChangeServer = c.Main;
    page.MayContinue = c.MayContinue;
    page.PlainHttpAddress = c.Offer;
    page.CertificateFlags = 1;
    page.Fingerprint = "AB:CD";
    page.Nonce = "n0nce";
    std::string html = loadErrorPageHtml(page);
    for (const char* part : c.Present) EXPECT_TRUE(has(html, part)) << part;
    for (const char* part : c.Absent) EXPECT_FALSE(has(html, part)) << part;
    EXPECT_TRUE(has(html, "var nonce = \"n0nce\";"));
    EXPECT_TRUE(has(html, "#15171C"));
    // The template whole: every part filled or left out, the stylesheet in
    // the page (a shell page's address reaches no file).
    EXPECT_FALSE(has(html, "{{"));
    EXPECT_FALSE(has(html, "@import"));
    // One button takes the keyboard from the start: Retry, which stores nothing.
    EXPECT_EQ(count(html, " autofocus"), 1u);
    EXPECT_TRUE(has(html, "id=\"retry\" class=\"alt\" autofocus>") ||
                has(html, "id=\"retry\" autofocus>"));
    // No key, no key set: a popup's page cannot pass for the shell's.
    EXPECT_TRUE(has(html, "var key = \"\";"));
  }
  // The main window's page sets its key before any button can be pressed.
  loadErrorPage keyed;
  keyed.ChangeServer = true;
  keyed.PageKey = "0123456789abcdef0123456789abcdef";
  std::string html = loadErrorPageHtml(keyed);
  std::size_t key = html.find(
      "var key = \"0123456789abcdef0123456789abcdef\";\n"
      "if (key && window._rpc) window._rpc.page = key;");
  ASSERT_NE(key, std::string::npos);
  EXPECT_LT(key, html.find("on(\"change\""));
}

// What the offer stores: the stored address over http://, never a part of
// the failing page's address.
TEST(PlainHttpOffer, the_offer_is_the_stored_address) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://erp.example/app", "http://erp.example:443/app"},
      {"https://erp.example:8443", "http://erp.example:8443"},
      {"http://127.0.0.1:8000/hop", "http://127.0.0.1:8000/hop"},
      {"HTTP://127.0.0.1:8000/hop", "HTTP://127.0.0.1:8000/hop"},
      {"", ""},
      {"ftp://erp.example/", ""},
  };
  for (const auto& [stored, offer] : cases) {
    SCOPED_TRACE(stored);
    EXPECT_EQ(plainHttpOffer(stored), offer);
  }
}

TEST(LoadErrorPage, the_continue_button_waits_inside_the_closed_disclosure) {
  loadErrorPage page;
  page.Failure = loadFailure::certificate;
  page.MayContinue = true;
  page.Nonce = "n";
  std::string html = loadErrorPageHtml(page);
  std::size_t opens = html.find("<details>");
  std::size_t button = html.find("id=\"continue\"");
  std::size_t closes = html.find("</details>");
  ASSERT_NE(opens, std::string::npos);
  EXPECT_LT(opens, button);
  EXPECT_LT(button, closes);
  EXPECT_FALSE(has(html, "<details open"));
}

// Every dialog and page of the program says 你 to the user, never 您.
TEST(LoadErrorPage, speaks_to_the_user_as_the_programs_dialogs_do) {
  loadErrorPage page;
  page.Failure = loadFailure::certificate;
  page.MayContinue = true;
  page.ChangeServer = true;
  page.Nonce = "n";
  EXPECT_FALSE(has(loadErrorPageHtml(page), "您"));
}

TEST(CrashPage, reload_loads_the_address_or_brings_back_the_setup_page) {
  crashPage page;
  page.Address = "http://h/app";
  page.Nonce = "n";
  std::string html = crashPageHtml(page);
  EXPECT_TRUE(has(html, "页面已停止运行 / This page stopped working"));
  EXPECT_TRUE(has(html, "重新加载 / Reload"));
  EXPECT_TRUE(has(html, "http://h/app"));
  EXPECT_TRUE(has(html, "on(\"reload\", function () { ask(\"retry\"); });"));

  page.Address.clear();
  page.ReloadSetupPage = true;
  page.MemoryLimit = true;
  html = crashPageHtml(page);
  EXPECT_TRUE(has(html, "on(\"reload\", function () { window.qvChangeServer(); });"));
  EXPECT_TRUE(has(html, "内存"));
  EXPECT_FALSE(has(html, "class=\"address\""));
  EXPECT_FALSE(has(html, "{{"));
}

TEST(ShownAddress, a_long_address_is_cut_at_a_character_boundary) {
  EXPECT_EQ(shownAddress("http://h/"), "http://h/");
  std::string exact(maxShownAddress, 'a');
  EXPECT_EQ(shownAddress(exact), exact);
  // A three-byte character straddles the limit: it goes whole.
  std::string straddling(maxShownAddress - 1, 'a');
  straddling += "\xE4\xB8\xAD";
  EXPECT_EQ(shownAddress(straddling), std::string(maxShownAddress - 1, 'a') + "…");
  EXPECT_EQ(shownAddress(std::string(10 * maxShownAddress, 'a')).size(),
            maxShownAddress + std::string("…").size());
}

}  // namespace

#include "base/url.h"

#include <gtest/gtest.h>

#include <string>

TEST(url_test, an_address_splits_as_a_browser_splits_it) {
  struct row {
    const char* url;
    const char* scheme;
    bool authority;
    bool userInfo;
    const char* host;
    const char* port;
    const char* rest;
  };
  const row rows[] = {
      {"https://alpha.example/app?x=1#top", "https", true, false, "alpha.example", "",
       "/app?x=1#top"},
      {"HTTP://Alpha.Example:8000", "HTTP", true, false, "Alpha.Example", "8000", ""},
      {"http://user:secret@alpha.example:81/", "http", true, true, "alpha.example", "81", "/"},
      {"http://a@b@alpha.example/", "http", true, true, "alpha.example", "", "/"},
      {"https://alpha.example@evil.example/", "https", true, true, "evil.example", "", "/"},
      {"http://@alpha.example/", "http", true, true, "alpha.example", "", "/"},
      {"http://[::1]:8080/x", "http", true, false, "[::1]", "8080", "/x"},
      {"http://[::1]/", "http", true, false, "[::1]", "", "/"},
      {"http://[::1]]:8080", "http", true, false, "[::1]]", "8080", ""},
      {"http://[::1", "http", true, false, "[::1", "", ""},
      {"http://[::1]x:80/", "http", true, false, "[::1]x", "80", "/"},
      // The first colon outside brackets ends the host.
      {"http://a:b:80/", "http", true, false, "a", "b:80", "/"},
      {"http://alpha.example:/", "http", true, false, "alpha.example", "", "/"},
      {"http://alpha.example?q", "http", true, false, "alpha.example", "", "?q"},
      {"http://alpha.example#f", "http", true, false, "alpha.example", "", "#f"},
      // A backslash is a slash to a browser, in a web address only.
      {"http://evil.example\\@alpha.example/", "http", true, false, "evil.example", "",
       "\\@alpha.example/"},
      {"foo://evil.example\\@alpha.example/", "foo", true, true, "alpha.example", "", "/"},
      {"file:///home/page.html", "file", true, false, "", "", "/home/page.html"},
      {"http:///path", "http", true, false, "", "", "/path"},
      {"data:text/html,<p>", "data", false, false, "", "", "text/html,<p>"},
      {"about:blank", "about", false, false, "", "", "blank"},
      {"blob:https://alpha.example/1", "blob", false, false, "", "", "https://alpha.example/1"},
      {"a+b-c.d://h/", "a+b-c.d", true, false, "h", "", "/"},
      {"1http://h/", "", false, false, "", "", ""},
      {"ht tp://h/", "", false, false, "", "", ""},
      {"://h/", "", false, false, "", "", ""},
      {"no scheme here", "", false, false, "", "", ""},
      {"", "", false, false, "", "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.url);
    urlParts parts = splitUrl(r.url);
    EXPECT_EQ(parts.Scheme, r.scheme);
    EXPECT_EQ(parts.HasAuthority, r.authority);
    EXPECT_EQ(parts.HasUserInfo, r.userInfo);
    EXPECT_EQ(parts.Host, r.host);
    EXPECT_EQ(parts.Port, r.port);
    EXPECT_EQ(parts.Rest, r.rest);
  }
}

TEST(url_test, ports_and_the_schemes_own) {
  EXPECT_EQ(portNumber("8000"), 8000);
  EXPECT_EQ(portNumber("0080"), 80);
  EXPECT_EQ(portNumber("0"), 0);
  EXPECT_EQ(portNumber("65535"), 65535);
  EXPECT_EQ(portNumber("65536"), std::nullopt);
  EXPECT_EQ(portNumber("99999999999999999999"), std::nullopt);
  EXPECT_EQ(portNumber(""), std::nullopt);
  EXPECT_EQ(portNumber("8a"), std::nullopt);
  EXPECT_EQ(portNumber("-1"), std::nullopt);
  EXPECT_EQ(portNumber("b:80"), std::nullopt);
  EXPECT_EQ(defaultPort("http"), 80);
  EXPECT_EQ(defaultPort("ws"), 80);
  EXPECT_EQ(defaultPort("https"), 443);
  EXPECT_EQ(defaultPort("wss"), 443);
  EXPECT_EQ(defaultPort("ftp"), 21);
  EXPECT_EQ(defaultPort("file"), -1);
  EXPECT_EQ(defaultPort("corvane-shell"), -1);
}

// The host and origin the program compares and names an address by, and
// the origin it logs: two spellings of one host compare equal (what the
// stored address says and what the browser reports for the page it loaded
// from it); the log shows the address as it came.
TEST(url_test, hosts_and_origins_of_an_address) {
  struct row {
    std::string url;
    std::string host;    // comparableHost; empty: none the browser would take
    std::string origin;  // browserOrigin
    std::string logged;  // urlOrigin
  };
  const std::string fullWidth =
      "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97\xEF\xBC\x8E\xEF\xBC\x90\xEF\xBC\x8E"
      "\xEF\xBC\x90\xEF\xBC\x8E\xEF\xBC\x91";  // 127.0.0.1
  const row rows[] = {
      {"http://127.0.0.1:8000/app", "127.0.0.1", "http://127.0.0.1:8000", "http://127.0.0.1:8000"},
      {"http://0x7f.0.0.1:8000", "127.0.0.1", "http://127.0.0.1:8000", "http://0x7f.0.0.1:8000"},
      {"http://2130706433:8000/", "127.0.0.1", "http://127.0.0.1:8000", "http://2130706433:8000"},
      {"http://0177.0.0.1/", "127.0.0.1", "http://127.0.0.1", "http://0177.0.0.1"},
      {"http://127.1", "127.0.0.1", "http://127.0.0.1", "http://127.1"},
      {"http://" + fullWidth + ":8000", "127.0.0.1", "http://127.0.0.1:8000",
       "http://" + fullWidth + ":8000"},
      {"HTTPS://ALPHA.Example/", "alpha.example", "https://alpha.example", "HTTPS://ALPHA.Example"},
      {"https://CAF\xC3\x89.example", "xn--caf-dma.example", "https://xn--caf-dma.example",
       "https://CAF\xC3\x89.example"},
      {"http://[0:0::1]:8080/", "[::1]", "http://[::1]:8080", "http://[0:0::1]:8080"},
      {"http://[FE80::1]/", "[fe80::1]", "http://[fe80::1]", "http://[FE80::1]"},
      {"https://name:password@evil.example/secret?token=1#f", "evil.example",
       "https://evil.example", "https://evil.example"},
      {"http://evil.example\\@alpha.example/", "evil.example", "http://evil.example",
       "http://evil.example"},
      // The scheme's own port is left out of the origin, however written.
      {"https://example.com:443/", "example.com", "https://example.com", "https://example.com:443"},
      {"http://example.com:0080/", "example.com", "http://example.com", "http://example.com:0080"},
      {"http://example.com:443", "example.com", "http://example.com:443", "http://example.com:443"},
      {"wss://chat.example:443/socket", "chat.example", "wss://chat.example",
       "wss://chat.example:443"},
      {"ftp://files.example:21/", "files.example", "ftp://files.example", "ftp://files.example:21"},
      {"http://alpha.example:/", "alpha.example", "http://alpha.example", "http://alpha.example:"},
      // The browser refuses the whole address: no host to match, no origin.
      {"http://alpha.example:99999/", "", "", "http://alpha.example:99999"},
      {"http://alpha.example:8a/", "", "", "http://alpha.example:8a"},
      {"http://a:b:80/", "", "", "http://a:b:80"},
      {"http://[::1]]:8080", "", "", "http://[::1]]:8080"},
      {"http://256.0.0.1/", "", "", "http://256.0.0.1"},
      {"http://a b/", "", "", "http://a b"},
      {"http:///path", "", "", "http://"},
      {"http://:8000/", "", "", "http://:8000"},
      {"about:blank", "", "", "about:"},
      {"data:text/html,<p>hello", "", "", "data:"},
      {"no scheme here", "", "", "null"},
      {"", "", "", "null"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.url);
    EXPECT_EQ(comparableHost(r.url), r.host);
    EXPECT_EQ(browserOrigin(r.url), r.origin);
    EXPECT_EQ(urlOrigin(r.url), r.logged);
  }
}

// The origin the permission and download dialogs name a page by, and
// remember answers for: scheme, host and port as the browser writes them.
TEST(url_test, the_origin_a_dialog_names_a_page_by) {
  struct originCase {
    const char* Url;
    const char* Origin;
  };
  const originCase cases[] = {
      {"http://127.0.0.1:8080/e2e/perm?x=1#y", "http://127.0.0.1:8080"},
      {"HTTPS://Example.COM/path", "https://example.com"},
      {"https://example.com:443/", "https://example.com"},
      {"http://example.com:80", "http://example.com"},
      {"http://example.com:0080/", "http://example.com"},
      {"https://example.com:8443?q", "https://example.com:8443"},
      {"http://user:secret@example.com:81/", "http://example.com:81"},
      {"http://a@b@example.com/", "http://example.com"},
      {"http://[::1]:3000/x", "http://[::1]:3000"},
      {"http://[FE80::1]/", "http://[fe80::1]"},
      {"wss://chat.example.com:443/socket", "wss://chat.example.com"},
      {"blob:https://example.com/7b1c-4d", "https://example.com"},
      {"file:///home/user/page.html", "file://"},
      {"http://example.com#frag", "http://example.com"},
      {"http://example.com\\evil", "http://example.com"},
      // Nothing to name: no host, or no address at all.
      {"about:blank", ""},
      {"data:text/html,<b>x</b>", ""},
      {"javascript:alert(1)", ""},
      {"", ""},
      {"no scheme here", ""},
      {"http:///path", ""},
      {"http://:8080/", ""},
      {"http://[::1/", ""},
      {"http://[::1]x/", ""},
      {"http://[::1]:80x/", ""},
      // A port that is none, and a host that could break a line or markup.
      {"http://example.com:99999/", ""},
      {"http://example.com:8a/", ""},
      {"http://exa mple.com/", ""},
      {"http://<b>evil</b>.com/", ""},
      {"http://evil.com\n.example.com/", ""},
      {"http://\"quoted\".com/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Url);
    EXPECT_EQ(browserOrigin(c.Url), c.Origin);
  }
}

TEST(url_test, an_origin_is_spelled_one_way) {
  EXPECT_EQ(originOf("https", "app.example", std::nullopt), "https://app.example");
  EXPECT_EQ(originOf("https", "app.example", 443), "https://app.example");
  EXPECT_EQ(originOf("http", "127.0.0.1", 8080), "http://127.0.0.1:8080");
  EXPECT_EQ(originOf("https", "[::1]", 8443), "https://[::1]:8443");
  EXPECT_EQ(originOf("http", "app.example", 443), "http://app.example:443");
  EXPECT_EQ(originOf("wss", "chat.example", 443), "wss://chat.example");
  EXPECT_EQ(originOf("corvane-shell", "page", 0), "corvane-shell://page:0");
}

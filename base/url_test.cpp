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

// Two spellings of one host compare equal: what the stored address says
// and what the browser reports for the page it loaded from it.
TEST(url_test, the_host_in_the_browsers_spelling) {
  struct row {
    const char* url;
    const char* host;  // empty: none the browser would take
  };
  const row rows[] = {
      {"http://127.0.0.1:8000/app", "127.0.0.1"},
      {"http://0x7f.0.0.1:8000", "127.0.0.1"},
      {"http://2130706433:8000/", "127.0.0.1"},
      {"http://0177.0.0.1/", "127.0.0.1"},
      {"http://127.1", "127.0.0.1"},
      {"http://\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97\xEF\xBC\x8E\xEF\xBC\x90\xEF\xBC\x8E"
       "\xEF\xBC\x90\xEF\xBC\x8E\xEF\xBC\x91:8000",
       "127.0.0.1"},
      {"HTTPS://ALPHA.Example/", "alpha.example"},
      {"https://CAF\xC3\x89.example", "xn--caf-dma.example"},
      {"http://[0:0::1]:8080/", "[::1]"},
      {"https://user@alpha.example/", "alpha.example"},
      {"http://evil.example\\@alpha.example/", "evil.example"},
      {"http://alpha.example:0080/", "alpha.example"},
      {"http://alpha.example:/", "alpha.example"},
      // The browser refuses the whole address, so there is no host to match.
      {"http://alpha.example:99999/", ""},
      {"http://alpha.example:8a/", ""},
      {"http://a:b:80/", ""},
      {"http://[::1]]:8080", ""},
      {"http://256.0.0.1/", ""},
      {"http://a b/", ""},
      {"http:///path", ""},
      {"http://:8000/", ""},
      {"about:blank", ""},
      {"data:text/html,alpha.example", ""},
      {"", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.url);
    EXPECT_EQ(comparableHost(r.url), r.host);
  }
}

TEST(url_test, the_origin_as_the_browser_writes_it) {
  struct row {
    const char* url;
    const char* origin;
  };
  const row rows[] = {
      {"http://127.0.0.1:8080/e2e/perm?x=1#y", "http://127.0.0.1:8080"},
      {"HTTPS://Example.COM/path", "https://example.com"},
      {"https://example.com:443/", "https://example.com"},
      {"http://example.com:0080", "http://example.com"},
      {"http://example.com:443", "http://example.com:443"},
      {"wss://chat.example.com:443/socket", "wss://chat.example.com"},
      {"ftp://files.example:21/", "ftp://files.example"},
      {"http://0x7f.0.0.1:8000/", "http://127.0.0.1:8000"},
      {"http://[FE80:0::1]:3000/", "http://[fe80::1]:3000"},
      {"https://caf\xC3\xA9.example/", "https://xn--caf-dma.example"},
      {"http://user:secret@example.com:81/", "http://example.com:81"},
      {"http://example.com:99999/", ""},
      {"http://exa mple.com/", ""},
      {"about:blank", ""},
      {"", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.url);
    EXPECT_EQ(browserOrigin(r.url), r.origin);
  }
}

TEST(url_test, origin_for_the_log) {
  struct row {
    const char* url;
    const char* origin;
  };
  const row rows[] = {
      {"https://evil.example/secret/path?token=1#f", "https://evil.example"},
      {"http://evil.example:8080", "http://evil.example:8080"},
      {"https://name:password@evil.example/", "https://evil.example"},
      {"data:text/html,<p>hello", "data:"},
      {"about:srcdoc", "about:"},
      {"", "null"},
      {"no scheme here", "null"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.url);
    EXPECT_EQ(urlOrigin(r.url), r.origin);
  }
}

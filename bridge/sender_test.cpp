#include "bridge/sender.h"

#include <gtest/gtest.h>

TEST(sender_test, who_may_call) {
  struct row {
    const char* source;
    const char* server;
    bool allowed;
  };
  const row rows[] = {
      {"about:blank", "", true},
      {"about:blank", "https://alpha.example", true},
      {"https://alpha.example/app/page?x=1#top", "https://alpha.example", true},
      {"https://ALPHA.Example/", "http://Alpha.example:8000/app", true},
      {"http://alpha.example:9000/", "https://alpha.example", true},
      {"https://user@alpha.example/", "https://alpha.example", true},
      {"http://192.0.2.7:8000/", "http://192.0.2.7:8000", true},
      {"http://[::1]:8080/", "http://[::1]:8080", true},
      {"https://xn--caf-dma.example/", "https://caf\xC3\xA9.example", true},
      {"https://xn--bcher-kva.example/",
       "https://B\xC3\xBC"
       "cher.example",
       true},
      {"https://evil.example/", "https://alpha.example", false},
      {"https://alpha.example.evil.example/", "https://alpha.example", false},
      {"https://evil.example/alpha.example", "https://alpha.example", false},
      {"https://alpha.example@evil.example/", "https://alpha.example", false},
      {"https://alpha.example/", "", false},
      {"about:blank#x", "https://alpha.example", false},
      {"about:srcdoc", "https://alpha.example", false},
      {"data:text/html,alpha.example", "https://alpha.example", false},
      {"file:///alpha.example", "https://alpha.example", false},
      {"", "https://alpha.example", false},
      {"http://:8000/", "http://:8000", false},
      {"file:///home/page.html", "http://:8000", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.source) + " for " + r.server);
    EXPECT_EQ(senderAllowed(r.source, r.server), r.allowed);
  }
}

TEST(sender_test, origin_for_the_log) {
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

TEST(sender_test, punycode_labels) {
  struct row {
    const char* label;
    const char* encoded;
  };
  const row rows[] = {
      {"b\xC3\xBC"
       "cher",
       "bcher-kva"},
      {"caf\xC3\xA9", "caf-dma"},
      {"m\xC3\xBCnchen", "mnchen-3ya"},
      // RFC 3492, 7.1 (B): Chinese (simplified)
      {"\xE4\xBB\x96\xE4\xBB\xAC\xE4\xB8\xBA\xE4\xBB\x80\xE4\xB9\x88\xE4\xB8\x8D\xE8\xAF\xB4\xE4"
       "\xB8\xAD\xE6\x96\x87",
       "ihqwcrb4cv8a8dqg056pqjye"},
      {"\xFF", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.encoded);
    EXPECT_EQ(punycode(r.label), r.encoded);
  }
}

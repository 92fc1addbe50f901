/*
 * Tests the three checks of bridge/sender.h with tables. Each row gives the inputs and the
 * expected answer, and a loop runs every row under SCOPED_TRACE, so a failure names its row.
 * who_may_call covers scheme, case, port, about: addresses and look-alike hosts.
 * hosts_compared_in_the_browsers_spelling pairs a server as typed with a page address in the
 * browser's spelling. The last two tests cover exact key matching and hosts whose certificate was
 * let through. The tests share no state.
 */
#include "bridge/sender.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(sender_test, who_may_call) {
  // One case: the page address, the configured server, and whether senderAllowed must admit it.
  struct row {
    const char* source;
    const char* server;
    bool allowed;
  };
  const row rows[] = {
      {"https://alpha.example/app/page?x=1#top", "https://alpha.example", true},
      {"https://ALPHA.Example/", "http://Alpha.example:8000/app", true},
      {"https://alpha.example:9000/", "HTTPS://alpha.example", true},
      {"HTTPS://alpha.example/", "https://alpha.example", true},
      // Plain HTTP while the server is https://: anyone on the way could
      // have written the page.
      {"http://alpha.example:9000/", "https://alpha.example", false},
      {"http://alpha.example/", "HTTPS://alpha.example", false},
      {"ws://alpha.example/", "https://alpha.example", false},
      // What document.open() leaves in any page, in every spelling: never
      // the shell's page, whatever the server.
      {"about:blank", "", false},
      {"about:blank", "https://alpha.example", false},
      {"ABOUT:BLANK", "https://alpha.example", false},
      {"about:blank?x", "https://alpha.example", false},
      {"about:blank", "about:blank", false},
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
      {"https://evil.example\\@alpha.example/", "https://alpha.example", false},
      {"https://alpha.example/", "", false},
      {"about:blank#x", "https://alpha.example", false},
      {"about:srcdoc", "https://alpha.example", false},
      {"data:text/html,alpha.example", "https://alpha.example", false},
      {"file:///alpha.example", "https://alpha.example", false},
      {"", "https://alpha.example", false},
      {"http://:8000/", "http://:8000", false},
      {"file:///home/page.html", "http://:8000", false},
      {"http://[::1]:8080/", "http://[::1]]:8080", false},
  };
  // The rows carry no names, so the trace prints source and server beside any failing comparison.
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.source) + " for " + r.server);
    EXPECT_EQ(senderAllowed(r.source, r.server), r.allowed);
  }
}

// The stored address as typed, the page's address as the browser reports it:
// the same host in two spellings.
TEST(sender_test, hosts_compared_in_the_browsers_spelling) {
  // Server first, as a user might type it; source as the browser reports it.
  struct row {
    const char* server;
    const char* source;
    bool allowed;
  };
  const row rows[] = {
      {"http://CAF\xC3\x89.example", "http://xn--caf-dma.example/", true},
      {"http://\xEF\xBC\xA1lpha.example", "http://alpha.example/", true},
      {"http://alpha\xE3\x80\x82"
       "example",
       "http://alpha.example/", true},
      {"https://127.1:8000", "https://127.0.0.1:8000/", true},
      {"http://0x7f.0.0.1", "http://127.0.0.1/", true},
      {"http://192.0.2.007", "http://192.0.2.7/", true},
      {"http://[0:0::1]:8080", "http://[::1]:8080/", true},
      {"http://\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97\xEF\xBC\x8E\xEF\xBC\x90\xEF\xBC\x8E"
       "\xEF\xBC\x90\xEF\xBC\x8E\xEF\xBC\x91:8000",
       "http://127.0.0.1:8000/app", true},
      {"https://B\xC3\x9C"
       "CHER.example",
       "https://xn--bcher-kva.example/", true},  // upper-case non-ASCII
      {"https://\xE4\xB8\xAD\xE6\x96\x87.example", "https://xn--fiq228c.example/", true},
      {"https://\xCE\xB1\xCE\xB2\xCE\xB3-alpha.example", "https://xn---alpha-oxeij.example/",
       true},  // mixed scripts in one label
      {"https://stra\xC3\x9F"
       "e.example",
       "https://xn--strae-oqa.example/", true},
      {"https://caf%C3%A9.example", "https://xn--caf-dma.example/", true},
      {"http://[2001:DB8:0:0::1]", "http://[2001:db8::1]/", true},
      // Still refused: another host, in whatever spelling.
      {"https://stra\xC3\x9F"
       "e.example",
       "https://strasse.example/", false},  // no transitional mapping
      {"http://\xEF\xBC\xA1lpha.example", "http://xn--lpha-8m5b.example/", false},
      {"http://127.1", "http://127.0.0.2/", false},
      {"http://0x7f.0.0.1", "http://0x7f.0.0.1.evil.example/", false},
      {"https://alpha.example",
       "https://alpha\xE3\x80\x82"
       "example.evil.example/",
       false},
      {"http://a\xE2\x80\x8D"
       "b.example",
       "http://xn--ab-m1t.example/", false},  // a label the browser refuses
      {"http://a\xE2\x80\x8D"
       "b.example",
       "http://ab.example/", false},
      {"http://256.0.0.1", "http://256.0.0.1/", false},
      {"http://alpha\xEF\xBC\x8F"
       "evil.example",
       "http://alpha/evil.example", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.source) + " for " + r.server);
    EXPECT_EQ(senderAllowed(r.source, r.server), r.allowed);
  }
}

TEST(sender_test, shell_page_keys) {
  // The key a message carries, then the key of the shell page the host showed last.
  struct row {
    const char* message;
    const char* shown;
    bool matches;
  };
  // Comparison is exact and case-sensitive: one changed, missing or extra character fails. An
  // empty shown key refuses every message, the empty one included.
  const row rows[] = {
      {"0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef", true},
      {"0123456789abcdef0123456789abcdeF", "0123456789abcdef0123456789abcdef", false},
      {"0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef", false},
      {"0123456789abcdef0123456789abcdef0", "0123456789abcdef0123456789abcdef", false},
      {"", "0123456789abcdef0123456789abcdef", false},
      // No page shown yet, or no random source: nothing passes.
      {"", "", false},
      {"x", "", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.message) + " against " + r.shown);
    EXPECT_EQ(shellPageKeyMatches(r.message, r.shown), r.matches);
  }
}

// A host whose certificate was let through in this run is refused in every
// spelling and on every port; other hosts are not touched.
TEST(sender_test, hosts_with_a_let_through_certificate) {
  // Stored lower case, with IPv6 in brackets and non-ASCII names in their ASCII form. The rows
  // spell the same hosts otherwise, so the page address must be brought to that form before
  // lookup.
  const std::set<std::string> letThrough = {"alpha.example", "[::1]", "xn--caf-dma.example"};
  // Only the host decides: another port or path still matches, a longer host ending in a stored
  // one does not, and about:blank or an empty address matches nothing.
  const struct {
    const char* source;
    bool over;
  } rows[] = {
      {"https://alpha.example/app", true},
      {"https://ALPHA.example:8443/", true},
      {"https://[::1]:9000/", true},
      {"https://caf\xC3\xA9.example/", true},
      {"https://beta.example/", false},
      {"https://alpha.example.beta.example/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.source);
    EXPECT_EQ(overLetThroughCertificate(r.source, letThrough), r.over);
  }
  // With an empty set, even an ordinary https page is not refused.
  EXPECT_FALSE(overLetThroughCertificate("https://alpha.example/", {}));
}

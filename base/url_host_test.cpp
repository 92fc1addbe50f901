#include "base/url_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An empty expected host means the host is refused.
struct hostCase {
  std::string host;
  std::string expected;
};

void expectHosts(const std::vector<hostCase>& cases) {
  for (const hostCase& c : cases) {
    SCOPED_TRACE("host: \"" + c.host + "\"");
    auto [host, ok] = browserHost(c.host);
    EXPECT_EQ(host, c.expected);
    EXPECT_EQ(ok, !c.expected.empty());
  }
}

const std::string refused;

}  // namespace

TEST(url_host_test, ipv4_in_every_number_form) {
  expectHosts({
      {"192.0.2.7", "192.0.2.7"},
      {"127.1", "127.0.0.1"},
      {"127.0.1", "127.0.0.1"},
      {"0x7f.0.0.1", "127.0.0.1"},
      {"0X7F.0.0.1", "127.0.0.1"},
      {"0177.0.0.1", "127.0.0.1"},
      {"192.0.2.007", "192.0.2.7"},
      {"2130706433", "127.0.0.1"},
      {"0x7f000001", "127.0.0.1"},
      {"0x", "0.0.0.0"},
      {"192.0.2.7.", "192.0.2.7"},
      {"4294967295", "255.255.255.255"},
      {"255.255.255.255", "255.255.255.255"},
      {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97\xEF\xBC\x8E\xEF\xBC\x90\xEF\xBC\x8E\xEF\xBC\x90"
       "\xEF\xBC\x8E\xEF\xBC\x91",
       "127.0.0.1"},  // full-width digits and full stops
      {"%31%32%37.0.0.1", "127.0.0.1"},
      // A name that ends in a number must be an address.
      {"4294967296", refused},
      {"256.0.0.1", refused},
      {"1.2.3.256", refused},
      {"1.2.65536", refused},
      {"1.2.3.4.5", refused},
      {"1..2.3", refused},
      {"09.0.0.1", refused},
      {"alpha.1", refused},
      {"alpha.0x1", refused},
      {"0xg.0.0.1", refused},  // ends in a number, so every part must be one
      {"1.2.3.alpha", "1.2.3.alpha"},
      {"0x7f.0.0.1x", "0x7f.0.0.1x"},
  });
}

TEST(url_host_test, ipv6_compressed_in_lower_case) {
  expectHosts({
      {"[::1]", "[::1]"},
      {"[0:0::1]", "[::1]"},
      {"[0:0:0:0:0:0:0:1]", "[::1]"},
      {"[::]", "[::]"},
      {"[2001:DB8::0:1]", "[2001:db8::1]"},
      {"[2001:db8:0:0:1:0:0:1]", "[2001:db8::1:0:0:1]"},     // the first of two equal runs
      {"[2001:db8:0:1:0:0:0:1]", "[2001:db8:0:1::1]"},       // the longer run
      {"[2001:db8:0:1:1:1:1:1]", "[2001:db8:0:1:1:1:1:1]"},  // one zero piece stays
      {"[1::]", "[1::]"},
      {"[0001:02:003::]", "[1:2:3::]"},
      {"[::ffff:192.0.2.7]", "[::ffff:c000:207]"},
      {"[::127.0.0.1]", "[::7f00:1]"},
      {"[::1", refused},
      {"[]", refused},
      {"[:1]", refused},
      {"[1:2:3:4:5:6:7:8:9]", refused},
      {"[1::2::3]", refused},
      {"[1:2:3:4:5:6:7]", refused},
      {"[12345::]", refused},
      {"[::1:]", refused},
      {"[::g]", refused},
      {"[::1.2.3]", refused},
      {"[::1.2.3.04]", refused},
      {"[::256.0.0.1]", refused},
      {"[1:2:3:4:5:6:7:1.2.3.4]", refused},
      {"[fe80::1%eth0]", refused},  // zone identifiers are no part of a URL host
  });
}

TEST(url_host_test, names_in_their_ascii_form) {
  expectHosts({
      {"alpha.example", "alpha.example"},
      {"ALPHA.Example", "alpha.example"},
      {"alpha.example.", "alpha.example."},
      {"a_b.example", "a_b.example"},
      {"caf\xC3\xA9.example", "xn--caf-dma.example"},
      {"CAF\xC3\x89.example", "xn--caf-dma.example"},  // upper-case non-ASCII
      {"B\xC3\xBC"
       "cher.example",
       "xn--bcher-kva.example"},
      {"\xEF\xBC\xA1lpha.example", "alpha.example"},  // full-width A
      {"alpha\xE3\x80\x82"
       "example",
       "alpha.example"},  // ideographic full stop
      {"alpha\xEF\xBC\x8E"
       "example\xEF\xBD\xA1"
       "com",
       "alpha.example.com"},  // full-width and half-width full stops
      {"xn--caf-dma.example", "xn--caf-dma.example"},
      {"XN--CAF-DMA.example", "xn--caf-dma.example"},
      {"\xE4\xB8\xAD\xE6\x96\x87.example", "xn--fiq228c.example"},
      {"stra\xC3\x9F"
       "e.example",
       "xn--strae-oqa.example"},  // non-transitional: sharp s stays
      {"\xCE\xB1\xCE\xB2\xCE\xB3-alpha.example",
       "xn---alpha-oxeij.example"},  // Greek and Latin in one label
      {"%C3%A9.example", "xn--9ca.example"},
      {"caf%C3%A9.EXAMPLE", "xn--caf-dma.example"},
      {"", refused},
      {"xn--zz.example", refused},  // not Punycode of anything allowed
      {"xn--a.example", refused},   // decodes to a basic character only
      {"a\xE2\x80\x8D"
       "b.example",
       refused},                                      // a zero-width joiner outside its context
      {"\xD7\x90\x31.example", "xn--1-zhc.example"},  // Hebrew, then a digit: passes the bidi rule
      {"1\xD7\x90.example", refused},     // a right-to-left label may not begin with a digit
      {"\xEF\xBF\xBD.example", refused},  // U+FFFD is disallowed
      {"caf\xC3.example", refused},       // not UTF-8
      {"al pha", refused},
      {"al%20pha", refused},
      {"alpha%", refused},
      {"al%25pha", refused},
      {"a<b", refused},
      {"a^b", refused},
      {"a|b", refused},
      {"a\\b", refused},
      {"alpha\xEF\xBC\x8F"
       "example",
       refused},  // a full-width solidus becomes a slash
  });
}

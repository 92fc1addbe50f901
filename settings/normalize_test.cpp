#include "settings/normalize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// An empty expected address means the text is rejected.
struct normalizeCase {
  std::string typed;
  std::string expected;
};

void expectCases(const std::vector<normalizeCase>& cases) {
  for (const normalizeCase& c : cases) {
    SCOPED_TRACE("typed: \"" + c.typed + "\"");
    auto [address, ok] = normalize(c.typed);
    EXPECT_EQ(address, c.expected);
    EXPECT_EQ(ok, !c.expected.empty());
  }
}

const std::string reject;

}  // namespace

TEST(normalize_test, typed_text_to_result) {
  expectCases({
      {" 192.0.2.7:8000/app/ ", "https://192.0.2.7:8000/app"},
      {"alpha", "https://alpha"},
      {"\u3000alpha\u3000", "https://alpha"},
      {"http://192.0.2.7:8000", "http://192.0.2.7:8000"},
      {"https://alpha/", "https://alpha"},
      {"http://192.0.2.7///", "http://192.0.2.7"},
      {"http://192.0.2.7:8000/app/?lang=zh#top", "http://192.0.2.7:8000/app"},
      {"http://user@192.0.2.7", "http://192.0.2.7"},
      {"http://Alpha:8000/App", "http://Alpha:8000/App"},
      {"HTTP://192.0.2.7", "http://192.0.2.7"},
      {"ftp://alpha", "https://ftp://alpha"},
      {"http:/alpha", "https://http:/alpha"},
      {"http://192.0.2.7:", "http://192.0.2.7:"},
      {"http://:8000", "http://:8000"},
      {"http://192.0.2.7:8000:9000", "http://192.0.2.7:8000:9000"},
      {"http://alpha:008000", "http://alpha:008000"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"http://192.0.2.7/my app", "http://192.0.2.7/my app"},
      {"http://192.0.2.7/a%20b", "http://192.0.2.7/a b"},
      {"http://192.0.2.7/a%2Fb%2F", "http://192.0.2.7/a/b"},
      {"http://192.0.2.7/a%3Fb", "http://192.0.2.7/a?b"},
      {"http://caf%C3%A9:8000", "http://caf\u00e9:8000"},
      {"http://192.0.2.7/?q=%zz", "http://192.0.2.7"},
      {"http://192.0.2.7/#a\tb", "http://192.0.2.7"},
      {"\u200balpha", "https://\u200balpha"},

      {"", reject},
      {"   ", reject},
      {"http://", reject},
      {"https://", reject},
      {"http:///app", reject},
      {"//alpha", reject},
      {"http://my alpha", reject},
      {"http://al\\pha", reject},
      {"http://192.0.2.7:80a", reject},
      {"http://[::1", reject},
      {"http://[::1]x", reject},
      {"http://alpha%41", reject},
      {"http://192.0.2.7/a%zz", reject},
      {"http://192.0.2.7/#%zz", reject},
      {"http://192.0.2.7/a\tb", reject},
      {"http://user name@192.0.2.7", reject},
  });
}

TEST(normalize_test, white_space_and_scheme) {
  const std::string allWhiteSpace =
      "\t\n\v\f\r \u0085\u00a0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008"
      "\u2009\u200a\u2028\u2029\u202f\u205f\u3000";
  expectCases({
      {allWhiteSpace + "alpha" + allWhiteSpace, "https://alpha"},
      {allWhiteSpace, reject},
      {"\ufeffalpha\ufeff", "https://\ufeffalpha\ufeff"},
      {"https://alpha", "https://alpha"},
      {"http:alpha", reject},  // https://http:alpha, whose port would be "alpha"
  });
}

// A scheme is the same in any letter case; only the scheme is written in
// lower case, the host keeps its own.
TEST(normalize_test, scheme_in_any_letter_case) {
  expectCases({
      {"HTTP://Example.COM:8080/a", "http://Example.COM:8080/a"},
      {"HTTPS://Example.COM/A/", "https://Example.COM/A"},
      {"Https://alpha", "https://alpha"},
      {"hTtP://alpha", "http://alpha"},
      {"htTPs://alpha", "https://alpha"},
      {" HTTP://127.0.0.1:18801 ", "http://127.0.0.1:18801"},
      {"HTTP://", reject},
      {"HTTPS:///app", reject},
      {"FTP://alpha", "https://FTP://alpha"},
      {"HTTP:/alpha", "https://HTTP:/alpha"},
      {"HTTP:alpha", reject},  // https://HTTP:alpha, whose port would be "alpha"
      {"HTTPX://alpha", "https://HTTPX://alpha"},
      // Only ASCII letters fold: a full-width letter makes no scheme.
      {"\uff28TTP://alpha", "https://\uff28TTP://alpha"},
  });
}

TEST(normalize_test, user_information) {
  expectCases({
      {"http://user:secret@alpha:8000/app", "http://alpha:8000/app"},
      {"http://a@b@alpha", "http://alpha"},  // split at the last at sign
      {"http://-._:~!$&'()*+,;=aZ09@alpha", "http://alpha"},
      {"http://us%41er%c3%a9@alpha", "http://alpha"},
      {"http://alpha/x@y", "http://alpha/x@y"},  // an at sign in the path is not user information
      {"http://alpha?x@y", "http://alpha"},
      {"http://us%zzer@alpha", reject},
      {"http://user%4@alpha", reject},
      {"http://caf\u00e9@alpha", reject},
      {"http://us[er@alpha", reject},
      {"http://user@", reject},
      {"http://@", reject},
  });
}

TEST(normalize_test, host_and_port) {
  expectCases({
      {"http://caf\u00e9.example", "http://caf\u00e9.example"},
      {"http://caf%c3%a9", "http://caf\u00e9"},
      {"http://a%25b", "http://a%b"},
      {"http://-._~!$&'()*+,;=<>\"aZ09", "http://-._~!$&'()*+,;=<>\"aZ09"},
      {"http://a[b]:80", "http://a[b]:80"},
      {"http://[::1]", "http://[::1]"},
      {"http://[::1]:", "http://[::1]:"},
      {"http://[::1]:80:90", reject},
      {"http://[::1]]:80", "http://[::1]]:80"},
      {"http://alpha:8\u00e9", reject},
      {"http://alpha:-1", reject},
      {"http://alpha%2e", reject},
      {"http://alpha%", reject},
      {"http://alpha%C", reject},
      {"http://alpha%zz", reject},
      {"http://al^pha", reject},
      {"http://al`pha", reject},
      {"http://al{pha", reject},
      {"http://al}pha", reject},
      {"http://al|pha", reject},
      {"http://al%pha", reject},
  });
}

TEST(normalize_test, zone_identifiers) {
  expectCases({
      {"http://[fe80::1%25eth0]:8080", "http://[fe80::1%eth0]:8080"},
      {"http://[fe80::1%25%65th%200]", "http://[fe80::1%eth 0]"},
      {"http://[fe80::1%25a%25b%5D]", "http://[fe80::1%a%b]]"},
      {"http://[fe80::%C3%A9%25a]", "http://[fe80::\u00e9%a]"},  // before the zone: host rules
      {"http://[fe80::1%25a%2Fb]", reject},
      {"http://[fe80::1%25a%C3%A9]", reject},
      {"http://[fe80::1%25a%00]", reject},
      {"http://[fe80::1%25a b]", reject},
      {"http://[fe80::1%41%25a]", reject},
      {"http://[fe80::1%25a%zz]", reject},
      {"http://[::1]%25", reject},
  });
}

TEST(normalize_test, path_query_and_fragment) {
  expectCases({
      {"http://alpha/a+b%2b", "http://alpha/a+b+"},
      {"http://alpha/caf\u00e9/%E2%82%AC", "http://alpha/caf\u00e9/\u20ac"},
      {"http://alpha/%2F%2f/", "http://alpha"},
      {"http://alpha" + std::string(10000, '/'), "http://alpha"},
      {"http://alpha/a%", reject},
      {"http://alpha/a%4", reject},
      {"http://alpha/a\x7f", reject},
      {"http://alpha?any thing \\^`{}|\u00e9[@%zz%/x", "http://alpha"},
      {"http://alpha?q\tx", reject},  // control characters are refused up to the number sign
      {"http://alpha#?x=%41##\x7f", "http://alpha"},
      {"http://alpha#%4", reject},
      {"http://alpha#%", reject},
  });
}

// A NUL could never reach the browser, and no other control character may
// reach it decoded either, so no accepted address holds one.
TEST(normalize_test, nul_and_control_characters_are_refused) {
  expectCases({
      {"http://alpha/a%0Ab", reject},
      {"http://alpha/a%0db", reject},
      {"http://alpha/%1F", reject},
      {"http://alpha/%7F", reject},
      {"http://alpha/%7E%20", "http://alpha/~ "},
      {"http://alpha/%00", reject},
      {"http://alpha/a%00b", reject},
      {"alpha/%00/", reject},
      {"http://alpha/\0"s, reject},
      {"http://al\0pha"s, reject},
      {"http://alpha/#\0"s, "http://alpha"},
  });
}

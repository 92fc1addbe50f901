/*
 * Checks elidedHost against a table of hosts, registrable domains and limits, each case traced
 * under its label so a failure names the rule it breaks.
 */
#include "base/host_elision.h"

#include <gtest/gtest.h>

namespace {

TEST(ElidedHost, shortens_from_the_start_and_keeps_the_registrable_domain_whole) {
  struct elisionCase {
    const char* Label;
    std::string Host;
    std::string Domain;
    std::size_t Max;
    std::string Shown;
  };
  // A long host whose start reads like another company's domain. At a limit of 30, 29 characters
  // are kept: 15 b's followed by the 14 characters of its dotted registrable domain.
  const std::string padded = "erp.corp.example.com." + std::string(60, 'a') + ".verifyverify." +
                             std::string(40, 'b') + ".attacker.test";
  // In the characters row, four two-byte é's plus ".example.com" make 16 characters; at 14, 13 are
  // kept, so one é survives. With a limit of 0 there is no room, yet the domain is still kept
  // whole.
  const elisionCase cases[] = {
      {"short enough", "app.example.com", "example.com", 20, "app.example.com"},
      {"exactly the limit", "app.example.com", "example.com", 15, "app.example.com"},
      {"one over", "app.example.com", "example.com", 14, "\u2026p.example.com"},
      {"a phishing host keeps its real end", padded, "attacker.test", 30,
       "\u2026" + std::string(15, 'b') + ".attacker.test"},
      {"a leading dot of the end is dropped", "abcdef.example.com", "example.com", 13,
       "\u2026example.com"},
      {"the domain whole where it alone is too long", "a.b.averyveryverylongname.example",
       "averyveryverylongname.example", 10, "\u2026averyveryverylongname.example"},
      {"a suffix of two labels", "x.y.z.shop.example.co.uk", "example.co.uk", 14,
       "\u2026example.co.uk"},
      {"no domain known: the last two labels", "x.y.z.attacker.test", "", 10,
       "\u2026attacker.test"},
      {"a domain that is not the host's end", "x.y.z.attacker.test", "bank.example", 10,
       "\u2026attacker.test"},
      {"a domain that ends inside a label", "x.y.z.myattacker.test", "attacker.test", 10,
       "\u2026myattacker.test"},
      {"characters, not bytes", "\u00e9\u00e9\u00e9\u00e9.example.com", "example.com", 14,
       "\u2026\u00e9.example.com"},
      {"a single label", std::string(30, 'h'), "", 10, std::string(30, 'h')},
      {"no room at all", "a.b.example.com", "example.com", 0, "\u2026example.com"},
  };
  // Each case runs under its own trace, so one failing row does not hide the others.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(elidedHost(c.Host, c.Domain, c.Max), c.Shown);
  }
}

}  // namespace

/*
 * Three sender checks: a host and scheme match against the server, membership of the sender's host
 * in a set, and an exact comparison of a shell page key.
 */
#include "bridge/sender.h"

#include "base/ascii.h"
#include "base/url.h"

bool senderAllowed(std::string_view sourceUrl, std::string_view server) {
  std::string allowed = comparableHost(server);
  // An empty server host allows nobody. With an https server an http sender on the same host is
  // refused, while an http server accepts either scheme.
  if (allowed.empty() || comparableHost(sourceUrl) != allowed) return false;
  bool secureServer = equalsIgnoringAsciiCase(splitUrl(server).Scheme, "https");
  return !secureServer || equalsIgnoringAsciiCase(splitUrl(sourceUrl).Scheme, "https");
}

bool overLetThroughCertificate(std::string_view sourceUrl,
                               const std::set<std::string>& letThroughHosts) {
  std::string host = comparableHost(sourceUrl);
  return !host.empty() && letThroughHosts.contains(host);
}

bool shellPageKeyMatches(std::string_view messageKey, std::string_view shownKey) {
  if (shownKey.empty() || messageKey.size() != shownKey.size()) return false;
  // Every character looked at, so the time taken tells nothing of the key.
  unsigned char differs = 0;
  for (std::size_t i = 0; i < shownKey.size(); ++i) {
    differs |= static_cast<unsigned char>(messageKey[i] ^ shownKey[i]);
  }
  return differs == 0;
}

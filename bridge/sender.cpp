#include "bridge/sender.h"

#include "base/ascii.h"
#include "base/url_host.h"

namespace {

struct urlParts {
  std::string_view Scheme;    // empty when the address has none
  std::string_view HostPort;  // without user information
  bool HasAuthority = false;
};

urlParts splitUrl(std::string_view url) {
  urlParts parts;
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(url[0])) return parts;
  for (std::size_t i = 1; i < colon; ++i) {
    char c = url[i];
    if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return parts;
  }
  parts.Scheme = url.substr(0, colon);
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return parts;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  parts.HostPort = authority;
  parts.HasAuthority = true;
  return parts;
}

std::string_view hostOf(std::string_view hostPort) {
  if (!hostPort.empty() && hostPort[0] == '[') {
    std::size_t close = hostPort.rfind(']');
    return close == std::string_view::npos ? hostPort : hostPort.substr(0, close + 1);
  }
  return hostPort.substr(0, hostPort.rfind(':'));
}

}  // namespace

std::string comparableHost(std::string_view url) {
  urlParts parts = splitUrl(url);
  if (!parts.HasAuthority) return std::string();
  return browserHost(hostOf(parts.HostPort)).first;
}

std::string urlOrigin(std::string_view url) {
  urlParts parts = splitUrl(url);
  if (parts.Scheme.empty()) return "null";
  if (!parts.HasAuthority) return std::string(parts.Scheme) + ":";
  return std::string(parts.Scheme) + "://" + std::string(parts.HostPort);
}

bool senderAllowed(std::string_view sourceUrl, std::string_view server) {
  std::string allowed = comparableHost(server);
  if (allowed.empty() || comparableHost(sourceUrl) != allowed) return false;
  bool secureServer = equalsIgnoringAsciiCase(splitUrl(server).Scheme, "https");
  return !secureServer || equalsIgnoringAsciiCase(splitUrl(sourceUrl).Scheme, "https");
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

/*
 * Splits addresses as a browser does and derives what the program compares and shows. splitUrl
 * does all the parsing, into views of the input; comparableHost hands its host to browserHost;
 * browserOrigin unwraps blob: addresses, checks that host and spells the origin with originOf,
 * while urlOrigin only joins the written parts for the log.
 */
#include "base/url.h"

#include <algorithm>

#include "base/ascii.h"

namespace {

constexpr auto npos = std::string_view::npos;

bool isSchemeCharacter(char c) {
  return isAsciiAlphanumeric(c) || c == '+' || c == '-' || c == '.';
}

bool isSpecialScheme(std::string_view scheme) {
  // Matched without regard to case, so "HTTP" also lets a backslash end the authority.
  for (std::string_view special : {"http", "https", "ws", "wss", "ftp", "file"}) {
    if (equalsIgnoringAsciiCase(scheme, special)) return true;
  }
  return false;
}

// The host ends at the first colon outside the brackets of an IPv6 address.
std::size_t hostEnd(std::string_view hostAndPort) {
  bool inBrackets = false;
  for (std::size_t i = 0; i < hostAndPort.size(); ++i) {
    char c = hostAndPort[i];
    // Lets "[::1]:8080" split into the host "[::1]" and the port "8080" rather than at the first
    // colon.
    if (c == '[') inBrackets = true;
    if (c == ']') inBrackets = false;
    if (c == ':' && !inBrackets) return i;
  }
  return hostAndPort.size();
}

// What a server's name may hold once the browser wrote it (a percent escape
// or a Unicode name decoded): the characters an address leaves unescaped.
bool isNameCharacter(char c) {
  return static_cast<unsigned char>(c) >= 0x80 || isUrlUnreserved(c) || isUrlSubDelimiter(c) ||
         c == '%';
}

}  // namespace

urlParts splitUrl(std::string_view url) {
  urlParts parts;
  std::size_t colon = url.find(':');
  // Without a letter first and scheme characters up to the first colon, every part stays empty, so
  // "1a:b" and ":x" have no scheme.
  if (colon == npos || colon == 0 || !isAsciiLetter(url[0])) return parts;
  for (std::size_t i = 1; i < colon; ++i) {
    if (!isSchemeCharacter(url[i])) return parts;
  }
  parts.Scheme = url.substr(0, colon);
  std::string_view rest = url.substr(colon + 1);
  if (!rest.starts_with("//")) {
    parts.Rest = rest;
    return parts;
  }
  rest.remove_prefix(2);
  parts.HasAuthority = true;
  std::size_t end = rest.find_first_of(isSpecialScheme(parts.Scheme) ? "/?#\\" : "/?#");
  std::string_view authority = rest.substr(0, end);
  parts.Rest = end == npos ? std::string_view() : rest.substr(end);
  std::size_t at = authority.rfind('@');
  parts.HasUserInfo = at != npos;
  parts.HostAndPort = parts.HasUserInfo ? authority.substr(at + 1) : authority;
  std::size_t hostLength = hostEnd(parts.HostAndPort);
  parts.Host = parts.HostAndPort.substr(0, hostLength);
  if (hostLength < parts.HostAndPort.size()) parts.Port = parts.HostAndPort.substr(hostLength + 1);
  return parts;
}

std::optional<int> portNumber(std::string_view port) {
  if (port.empty()) return std::nullopt;
  int value = 0;
  for (char c : port) {
    if (!isAsciiDigit(c)) return std::nullopt;
    // Checked after each digit, so value never exceeds 655359; leading zeros pass, and "080" gives
    // 80.
    value = value * 10 + (c - '0');
    if (value > 65535) return std::nullopt;
  }
  return value;
}

int defaultPort(std::string_view lowerScheme) {
  if (lowerScheme == "http" || lowerScheme == "ws") return 80;
  if (lowerScheme == "https" || lowerScheme == "wss") return 443;
  if (lowerScheme == "ftp") return 21;
  return -1;
}

std::string comparableHost(std::string_view url) {
  urlParts parts = splitUrl(url);
  if (!parts.HasAuthority) return std::string();
  if (!parts.Port.empty() && !portNumber(parts.Port)) return std::string();
  return browserHost(parts.Host).first;
}

std::string originOf(std::string_view lowerScheme, std::string_view host, std::optional<int> port) {
  std::string origin = std::string(lowerScheme) + "://" + std::string(host);
  if (port && *port != defaultPort(lowerScheme)) origin += ":" + std::to_string(*port);
  return origin;
}

std::string browserOrigin(std::string_view url) {
  urlParts parts = splitUrl(url);
  std::string scheme = asciiLower(parts.Scheme);
  // A blob: address is its document's, whose address follows the colon.
  while (scheme == "blob") {
    url = parts.Rest;
    parts = splitUrl(url);
    scheme = asciiLower(parts.Scheme);
  }
  if (!parts.HasAuthority) return std::string();
  if (scheme == "file") return "file://";
  // Parses the address again; empty when browserHost refuses the host or portNumber refuses the
  // port.
  std::string host = comparableHost(url);
  if (host.empty()) return std::string();
  // A bracketed address skips this check; any other host with a space, slash or control character
  // gives no origin.
  if (!host.starts_with('[') && !std::all_of(host.begin(), host.end(), isNameCharacter)) {
    return std::string();
  }
  return originOf(scheme, host, portNumber(parts.Port));
}

std::string urlOrigin(std::string_view url) {
  urlParts parts = splitUrl(url);
  if (parts.Scheme.empty()) return "null";
  if (!parts.HasAuthority) return std::string(parts.Scheme) + ":";
  return std::string(parts.Scheme) + "://" + std::string(parts.HostAndPort);
}

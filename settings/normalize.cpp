#include "settings/normalize.h"

#include <algorithm>
#include <cstddef>

#include "base/ascii.h"
#include "base/utf.h"

// Every step below is a single forward or backward scan, so the cost stays linear in the
// length of the text: the text has no length limit and may come from any page.

namespace {

constexpr auto npos = std::string_view::npos;

bool holdsControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), isAsciiControl);
}

// True when the percent sign at text[i] begins an escape of two hexadecimal digits.
bool isEscapeAt(std::string_view text, std::size_t i) {
  return i + 2 < text.size() && isAsciiHexDigit(text[i + 1]) && isAsciiHexDigit(text[i + 2]);
}

char escapedByte(std::string_view text, std::size_t i) {
  return static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
}

bool escapesWellFormed(std::string_view text) {
  for (std::size_t i = text.find('%'); i != npos; i = text.find('%', i + 1)) {
    if (!isEscapeAt(text, i)) return false;
  }
  return true;
}

bool digitsOnly(std::string_view text) {
  return std::all_of(text.begin(), text.end(), isAsciiDigit);
}

bool userInfoCharacterAllowed(char c) {
  return isUrlUnreserved(c) || isUrlSubDelimiter(c) || c == ':' || c == '%' || c == '@';
}

// User information is dropped, yet a malformed one still makes the text unusable.
bool userInfoAllowed(std::string_view userInfo) {
  return std::all_of(userInfo.begin(), userInfo.end(), userInfoCharacterAllowed) &&
         escapesWellFormed(userInfo);
}

// The ASCII characters a host may hold as they are.
bool hostCharacterAllowed(char c) {
  return isUrlUnreserved(c) || isUrlSubDelimiter(c) || std::string_view(":<>[]\"").find(c) != npos;
}

bool zoneByteAllowed(char byte) { return byte == ' ' || byte == '%' || hostCharacterAllowed(byte); }

// The port stands after the last colon, or after the closing bracket of a bracketed host.
bool portValid(std::string_view hostAndPort) {
  if (hostAndPort.front() == '[') {
    std::size_t close = hostAndPort.rfind(']');
    if (close == npos) return false;
    std::string_view rest = hostAndPort.substr(close + 1);
    return rest.empty() || (rest.front() == ':' && digitsOnly(rest.substr(1)));
  }
  std::size_t colon = hostAndPort.rfind(':');
  return colon == npos || digitsOnly(hostAndPort.substr(colon + 1));
}

// Appends the host and port with their escapes decoded. Outside a zone identifier an escape
// may only stand for a non-ASCII byte or be "%25"; inside the brackets the first "%25"
// begins a zone, whose escapes may stand for the characters a zone may hold.
bool appendHostAndPort(std::string& out, std::string_view hostAndPort) {
  if (!portValid(hostAndPort)) return false;
  std::size_t bracketsEnd = hostAndPort.front() == '[' ? hostAndPort.rfind(']') : 0;
  bool inZone = false;
  for (std::size_t i = 0; i < hostAndPort.size(); ++i) {
    char c = hostAndPort[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      out += c;
    } else if (c != '%') {
      if (!hostCharacterAllowed(c)) return false;
      out += c;
    } else {
      if (!isEscapeAt(hostAndPort, i)) return false;
      char byte = escapedByte(hostAndPort, i);
      if (inZone) {
        if (!zoneByteAllowed(byte)) return false;
      } else if (byte == '%') {
        inZone = i < bracketsEnd;
      } else if (static_cast<unsigned char>(byte) < 0x80) {
        return false;
      }
      out += byte;
      i += 2;
    }
  }
  return true;
}

// Appends the path with every escape decoded; a percent sign must begin an escape.
bool appendPath(std::string& out, std::string_view path) {
  std::size_t copied = 0;
  for (std::size_t i = path.find('%'); i != npos; i = path.find('%', copied)) {
    if (!isEscapeAt(path, i)) return false;
    out.append(path.substr(copied, i - copied));
    out += escapedByte(path, i);
    copied = i + 3;
  }
  out.append(path.substr(copied));
  return true;
}

// The scheme, in lower case, and what follows its "://". A scheme's letter case never
// matters in a URL, so "HTTP://" is http. Any text not beginning "http://" or "https://"
// is read as if "https://" stood in front of it; nothing is copied for that.
std::pair<std::string_view, std::string_view> splitScheme(std::string_view text) {
  for (std::string_view scheme : {"http", "https"}) {
    if (startsWithIgnoringAsciiCase(text, scheme) && text.substr(scheme.size()).starts_with("://"))
      return {scheme, text.substr(scheme.size() + 3)};
  }
  return {"https", text};
}

}  // namespace

std::pair<std::string, bool> normalize(std::string_view typed) {
  const std::pair<std::string, bool> rejected{std::string(), false};
  std::string_view trimmed = trimWhiteSpace(typed);
  if (trimmed.empty()) return rejected;
  auto [scheme, rest] = splitScheme(trimmed);

  // The scheme and "://" hold no number sign, question mark, control character or percent
  // sign, so every test can start after them.
  std::size_t hash = rest.find('#');
  if (hash != npos && !escapesWellFormed(rest.substr(hash + 1))) return rejected;
  rest = rest.substr(0, hash);
  if (std::any_of(rest.begin(), rest.end(), isAsciiControl)) return rejected;
  rest = rest.substr(0, rest.find('?'));  // the query is cut off before the authority is sought

  std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == npos ? std::string_view() : rest.substr(slash);
  std::string_view hostAndPort = authority;
  std::size_t at = authority.rfind('@');
  if (at != npos) {
    if (!userInfoAllowed(authority.substr(0, at))) return rejected;
    hostAndPort = authority.substr(at + 1);
  }
  if (hostAndPort.empty()) return rejected;

  // Trailing slashes never reach the result, so they are not copied; decoded %2F at the end
  // is removed afterwards.
  path = path.substr(0, path.find_last_not_of('/') + 1);
  std::string address;
  address.reserve(scheme.size() + 3 + hostAndPort.size() + path.size());
  address.append(scheme).append("://");
  if (!appendHostAndPort(address, hostAndPort) || !appendPath(address, path)) return rejected;
  address.erase(address.find_last_not_of('/') + 1);
  // The browser takes addresses as NUL-terminated text, so a decoded %00 could never reach
  // it; other decoded control characters (%0A, %7F) would reach it as raw bytes that the
  // typed text itself may not hold.
  if (holdsControlCharacter(address)) return rejected;
  return {std::move(address), true};
}

#include "bridge/sender.h"

#include <cstdint>
#include <vector>

#include "base/utf.h"

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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
    std::size_t close = hostPort.find(']');
    return close == std::string_view::npos ? hostPort : hostPort.substr(0, close + 1);
  }
  return hostPort.substr(0, hostPort.rfind(':'));
}

// The code points of valid UTF-8; false when a byte is not part of a sequence.
bool decodeUtf8(std::string_view text, std::vector<char32_t>& out) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = utf8SequenceLength(text, i);
    if (length == 0) return false;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    char32_t c = 0;
    switch (length) {
      case 1:
        c = byte(0);
        break;
      case 2:
        c = ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        break;
      case 3:
        c = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        break;
      default:
        c = ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
            (byte(3) & 0x3F);
    }
    out.push_back(c);
    i += length;
  }
  return true;
}

constexpr std::uint64_t base = 36, tMin = 1, tMax = 26, skew = 38, damp = 700;

std::uint64_t adaptBias(std::uint64_t delta, std::uint64_t points, bool first) {
  delta = first ? delta / damp : delta / 2;
  delta += delta / points;
  std::uint64_t k = 0;
  while (delta > ((base - tMin) * tMax) / 2) {
    delta /= base - tMin;
    k += base;
  }
  return k + (base - tMin + 1) * delta / (delta + skew);
}

char punycodeDigit(std::uint64_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

// Far beyond any DNS label (63 bytes), and small enough that no sum overflows.
constexpr std::size_t maxLabelCodePoints = 1024;

}  // namespace

std::string punycode(std::string_view label) {
  std::vector<char32_t> input;
  if (!decodeUtf8(label, input) || input.size() > maxLabelCodePoints) return std::string();
  std::string output;
  for (char32_t c : input) {
    if (c < 0x80) output += static_cast<char>(c);
  }
  std::uint64_t basic = output.size();
  std::uint64_t handled = basic;
  if (basic > 0) output += '-';
  std::uint64_t n = 128, delta = 0, bias = 72;
  while (handled < input.size()) {
    std::uint64_t next = UINT64_MAX;
    for (char32_t c : input) {
      if (c >= n && c < next) next = c;
    }
    delta += (next - n) * (handled + 1);
    n = next;
    for (char32_t c : input) {
      if (c < n) ++delta;
      if (c != n) continue;
      std::uint64_t q = delta;
      for (std::uint64_t k = base;; k += base) {
        std::uint64_t t = k <= bias ? tMin : (k >= bias + tMax ? tMax : k - bias);
        if (q < t) break;
        output += punycodeDigit(t + (q - t) % (base - t));
        q = (q - t) / (base - t);
      }
      output += punycodeDigit(q);
      bias = adaptBias(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return output;
}

std::string comparableHost(std::string_view url) {
  urlParts parts = splitUrl(url);
  if (!parts.HasAuthority) return std::string();
  std::string_view host = hostOf(parts.HostPort);
  std::string result;
  while (true) {
    std::size_t dot = host.find('.');
    std::string label;
    bool ascii = true;
    for (char c : host.substr(0, dot)) {
      label += asciiLower(c);
      if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    }
    if (!ascii) {
      std::string encoded = punycode(label);
      if (encoded.empty()) return std::string();
      label = "xn--" + encoded;
    }
    result += label;
    if (dot == std::string_view::npos) break;
    result += '.';
    host.remove_prefix(dot + 1);
  }
  return result;
}

std::string urlOrigin(std::string_view url) {
  urlParts parts = splitUrl(url);
  if (parts.Scheme.empty()) return "null";
  if (!parts.HasAuthority) return std::string(parts.Scheme) + ":";
  return std::string(parts.Scheme) + "://" + std::string(parts.HostPort);
}

bool senderAllowed(std::string_view sourceUrl, std::string_view server) {
  if (sourceUrl == setupPageUrl) return true;
  std::string allowed = comparableHost(server);
  if (allowed.empty()) return false;
  return comparableHost(sourceUrl) == allowed;
}

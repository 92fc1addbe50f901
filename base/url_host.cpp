#include "base/url_host.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/ascii.h"
#include "base/platform.h"
#include "base/utf.h"

namespace {

const std::pair<std::string, bool> refused{std::string(), false};
constexpr auto npos = std::string_view::npos;

std::vector<std::string_view> splitOnDots(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    std::size_t dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

// ---- IPv6 ----------------------------------------------------------------

using ipv6Pieces = std::array<std::uint16_t, 8>;

// The dotted IPv4 tail of an IPv6 address ("::ffff:192.0.2.7"), written into
// two pieces from pieceIndex on.
bool parseIpv4Tail(std::string_view text, std::size_t& pointer, ipv6Pieces& address,
                   std::size_t& pieceIndex) {
  if (pieceIndex > 6) return false;
  int numbersSeen = 0;
  while (pointer < text.size()) {
    if (numbersSeen > 0) {
      if (text[pointer] != '.' || numbersSeen >= 4) return false;
      ++pointer;
    }
    if (pointer >= text.size() || !isAsciiDigit(text[pointer])) return false;
    int piece = -1;
    while (pointer < text.size() && isAsciiDigit(text[pointer])) {
      int digit = text[pointer] - '0';
      if (piece == 0) return false;  // no leading zero
      piece = piece < 0 ? digit : piece * 10 + digit;
      if (piece > 255) return false;
      ++pointer;
    }
    address[pieceIndex] = static_cast<std::uint16_t>(address[pieceIndex] * 0x100 + piece);
    ++numbersSeen;
    if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
  }
  return numbersSeen == 4;
}

std::optional<ipv6Pieces> parseIpv6(std::string_view text) {
  ipv6Pieces address{};
  std::size_t pieceIndex = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
  if (at(0) == ':') {
    if (at(1) != ':') return std::nullopt;
    pointer = 2;
    compress = ++pieceIndex;
  }
  while (pointer < text.size()) {
    if (pieceIndex == 8) return std::nullopt;
    if (text[pointer] == ':') {
      if (compress) return std::nullopt;
      ++pointer;
      compress = ++pieceIndex;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && isAsciiHexDigit(at(pointer))) {
      value = value * 16 + static_cast<unsigned>(hexDigitValue(at(pointer)));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      if (length == 0) return std::nullopt;
      pointer -= length;
      if (!parseIpv4Tail(text, pointer, address, pieceIndex)) return std::nullopt;
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      if (pointer >= text.size()) return std::nullopt;
    } else if (pointer < text.size()) {
      return std::nullopt;
    }
    address[pieceIndex++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    std::size_t swaps = pieceIndex - *compress;
    for (std::size_t last = 7; last != 0 && swaps > 0; --last, --swaps)
      std::swap(address[last], address[*compress + swaps - 1]);
  } else if (pieceIndex != 8) {
    return std::nullopt;
  }
  return address;
}

// The first longest run of two or more zero pieces is written "::".
std::string serializeIpv6(const ipv6Pieces& address) {
  std::size_t runStart = 8, runLength = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > runLength) {
      runStart = i;
      runLength = end - i;
    }
    i = end == i ? i + 1 : end;
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "[";
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == runStart) {
      out += i == 0 ? "::" : ":";
      i += runLength - 1;
      continue;
    }
    std::string piece;
    for (unsigned value = address[i]; value > 0 || piece.empty(); value /= 16)
      piece.insert(piece.begin(), hex[value % 16]);
    out += piece;
    if (i != 7) out += ':';
  }
  return out + "]";
}

// ---- IPv4 ----------------------------------------------------------------

// One part of an IPv4 address: decimal, octal with a leading 0, or
// hexadecimal after 0x; nothing when it is none of these. Values are capped
// just above the largest address, which is all any check needs.
std::optional<std::uint64_t> parseIpv4Number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  unsigned radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : part) {
    int digit = hexDigitValue(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    value = value * radix + static_cast<unsigned>(digit);
    if (value > 0x100000000ULL) value = 0x100000000ULL;
  }
  return value;
}

// A host whose last label is a number must be an IPv4 address.
bool endsInANumber(std::string_view host) {
  std::vector<std::string_view> parts = splitOnDots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), isAsciiDigit)) return true;
  return parseIpv4Number(last).has_value();
}

std::pair<std::string, bool> parseIpv4(std::string_view host) {
  std::vector<std::string_view> parts = splitOnDots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return refused;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    std::optional<std::uint64_t> number = parseIpv4Number(part);
    if (!number) return refused;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return refused;
  }
  std::uint64_t lastLimit = 1ULL << (8 * (5 - numbers.size()));
  if (numbers.back() >= lastLimit) return refused;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out += '.';
  }
  return {out, true};
}

// ---- names ---------------------------------------------------------------

std::string percentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && isAsciiHexDigit(text[i + 1]) &&
        isAsciiHexDigit(text[i + 2])) {
      out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool hasAceLabel(std::string_view name) {
  for (std::string_view label : splitOnDots(name)) {
    if (label.size() >= 4 && asciiLower(label[0]) == 'x' && asciiLower(label[1]) == 'n' &&
        label[2] == '-' && label[3] == '-')
      return true;
  }
  return false;
}

// Characters that a browser never lets stand in a host name.
bool isForbiddenDomainCharacter(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7F || std::string_view("#%/:<>?@[\\]^|").find(c) != npos;
}

// The URL Standard's "domain to ASCII": plain ASCII names only lose their
// letter case; the rest goes through the platform's UTS #46 conversion.
std::pair<std::string, bool> domainToAsciiForUrl(std::string_view domain) {
  if (isAscii(domain) && !hasAceLabel(domain)) {
    return {asciiLower(domain), true};
  }
  auto [ascii, converted] = domainToAscii(domain);
  if (!converted || ascii.empty() || !isAscii(ascii)) return refused;
  return {ascii, true};
}

}  // namespace

std::pair<std::string, bool> browserHost(std::string_view host) {
  if (host.empty()) return refused;
  if (host.front() == '[') {
    if (host.back() != ']') return refused;
    std::optional<ipv6Pieces> address = parseIpv6(host.substr(1, host.size() - 2));
    if (!address) return refused;
    return {serializeIpv6(*address), true};
  }
  std::string domain = percentDecoded(host);
  if (!isValidUtf8(domain)) return refused;
  auto [ascii, converted] = domainToAsciiForUrl(domain);
  if (!converted) return refused;
  if (std::any_of(ascii.begin(), ascii.end(), isForbiddenDomainCharacter)) return refused;
  if (endsInANumber(ascii)) return parseIpv4(ascii);
  return {ascii, true};
}

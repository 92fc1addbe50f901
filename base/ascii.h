// ASCII letter case and character classes, for the parts of addresses,
// headers and files whose rules are ASCII only (schemes, host names, header
// tokens, digits); other bytes are never letters or digits.
#pragma once

#include <string>
#include <string_view>

inline char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string asciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = asciiLower(c);
  return lower;
}

// Whether text begins with lowerPrefix, given in lower case, whatever the
// case of text's ASCII letters.
inline bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view lowerPrefix) {
  return text.size() >= lowerPrefix.size() &&
         asciiLower(text.substr(0, lowerPrefix.size())) == lowerPrefix;
}

inline bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && startsWithIgnoringAsciiCase(text, lower);
}

inline bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

inline bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline bool isAsciiAlphanumeric(char c) { return isAsciiDigit(c) || isAsciiLetter(c); }

// The value of a hexadecimal digit in either case; -1 for any other character.
inline int hexDigitValue(char c) {
  if (isAsciiDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline bool isAsciiHexDigit(char c) { return hexDigitValue(c) >= 0; }

// The C0 controls and DEL.
inline bool isAsciiControl(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// RFC 3986's unreserved characters and sub-delimiters: what the parts of an
// address may hold as they are.
inline bool isUrlUnreserved(char c) {
  return isAsciiAlphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

inline bool isUrlSubDelimiter(char c) {
  return c != '\0' && std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

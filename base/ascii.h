// ASCII letter case, for the parts of addresses and headers whose case
// never matters (schemes, host names, header tokens); other bytes stay.
#pragma once

#include <string>
#include <string_view>

inline char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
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

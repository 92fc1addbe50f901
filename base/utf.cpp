#include "base/utf.h"

#include "base/ascii.h"

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the White_Space character starting at s[i], or 0.
std::size_t whiteSpaceAt(std::string_view s, std::size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  std::size_t length = utf8SequenceLength(s, i);
  if (length < 2) return 0;
  char32_t cp = utf8CodePoint(s, i, length);
  bool white = cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
               cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
  return white ? length : 0;
}

// Length of the White_Space character ending at s[end - 1], or 0.
std::size_t whiteSpaceEndingAt(std::string_view s, std::size_t end) {
  for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
    std::size_t start = end - length;
    if (whiteSpaceAt(s, start) == length) return length;
  }
  return 0;
}

}  // namespace

char32_t utf8CodePoint(std::string_view s, std::size_t i, std::size_t length) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  switch (length) {
    case 1:
      return byte(0);
    case 2:
      return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
      return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
      return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
             (byte(3) & 0x3F);
  }
}

std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char c = at(0);
  if (c < 0x80) return 1;
  std::size_t left = s.size() - i;
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && isContinuation(at(1)) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !isContinuation(at(1)) || !isContinuation(at(2))) return 0;
    if (c == 0xE0 && at(1) < 0xA0) return 0;   // overlong
    if (c == 0xED && at(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !isContinuation(at(1)) || !isContinuation(at(2)) || !isContinuation(at(3)))
      return 0;
    if (c == 0xF0 && at(1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && at(1) >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string repairUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t length = utf8SequenceLength(s, i);
    if (length == 0) {
      appendUtf8(out, replacementCharacter);
      i += 1;
    } else {
      out.append(s.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::pair<std::u16string, bool> utf8ToUtf16(std::string_view s) {
  if (s.find('\0') != std::string_view::npos) return {std::u16string(), false};
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t length = utf8SequenceLength(s, i);
    char32_t cp = length == 0 ? replacementCharacter : utf8CodePoint(s, i, length);
    i += length == 0 ? 1 : length;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return {std::move(out), true};
}

std::string utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t unit = s[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      appendUtf8(out, replacementCharacter);
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

std::string_view trimWhiteSpace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t length = whiteSpaceAt(s, begin);
    if (length == 0) break;
    begin += length;
  }
  std::size_t end = s.size();
  while (end > begin) {
    std::size_t length = whiteSpaceEndingAt(s, end);
    if (length == 0 || end - length < begin) break;
    end -= length;
  }
  return s.substr(begin, end - begin);
}

bool keyMatches(std::string_view key, std::string_view name) {
  std::size_t i = 0;
  for (char wanted : name) {
    if (i >= key.size()) return false;
    auto c = static_cast<unsigned char>(key[i]);
    if (c < 0x80) {
      if (asciiLower(static_cast<char>(c)) != wanted) return false;
      ++i;
      continue;
    }
    std::size_t length = utf8SequenceLength(key, i);
    char32_t cp = length == 0 ? 0 : utf8CodePoint(key, i, length);
    if (!((cp == 0x017F && wanted == 's') || (cp == 0x212A && wanted == 'k'))) return false;
    i += length;
  }
  return i == key.size();
}

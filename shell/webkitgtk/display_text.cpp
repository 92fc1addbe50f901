#include "shell/webkitgtk/display_text.h"

#include "base/utf.h"

std::string markupEscaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string_view cutAtCharacter(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

namespace {

// Code points that must not reach a one-line label: controls (C0, DEL, C1),
// line and paragraph separators, and the marks that reorder text around
// them.
bool isUnfitCodePoint(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

char32_t decodeAt(std::string_view s, std::size_t i, std::size_t length) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  if (length == 1) return byte(0);
  if (length == 2) return (char32_t(byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
  if (length == 3) {
    return (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
  }
  return (char32_t(byte(0) & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) |
         (char32_t(byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
}

// The text without what must not reach a label; line breaks kept, or made
// spaces. Cut to maxBytes at a character boundary, marked with an ellipsis.
std::string cleanText(std::string_view text, bool keepLines, std::size_t maxBytes) {
  static const std::string ellipsis = "…";
  std::string valid = repairUtf8(text);
  std::string clean;
  std::size_t i = 0;
  bool cut = false;
  while (i < valid.size()) {
    std::size_t length = utf8SequenceLength(valid, i);
    if (length == 0) length = 1;  // not reached: the text was repaired
    char32_t c = decodeAt(valid, i, length);
    bool lineBreak = c == '\n' || c == 0x2028 || c == 0x2029;
    if (lineBreak && keepLines) {
      clean += '\n';
    } else if (isUnfitCodePoint(c)) {
      // White space that breaks a line still separates words.
      if (c == '\t' || c == '\r' || lineBreak) clean += ' ';
    } else {
      clean.append(valid, i, length);
    }
    i += length;
    if (clean.size() > maxBytes) {
      cut = true;
      break;
    }
  }
  if (!cut) return clean;
  // Back to a character boundary that leaves room for the ellipsis.
  std::size_t keep = maxBytes > ellipsis.size() ? maxBytes - ellipsis.size() : 0;
  clean.resize(cutAtCharacter(clean, keep).size());
  return maxBytes >= ellipsis.size() ? clean + ellipsis : clean;
}

}  // namespace

std::string plainLine(std::string_view text, std::size_t maxBytes) {
  return cleanText(text, false, maxBytes);
}

std::string notificationBody(std::string_view text, bool serviceReadsMarkup, std::size_t maxBytes) {
  std::string body = cleanText(text, true, maxBytes);
  return serviceReadsMarkup ? markupEscaped(body) : body;
}

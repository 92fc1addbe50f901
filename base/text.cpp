#include "base/text.h"

#include "base/utf.h"

namespace {

bool isLineBreak(char32_t c) { return c == '\n' || c == 0x2028 || c == 0x2029; }

// The text without what must not reach a label; line breaks kept, or made
// spaces. Cut to maxBytes at a character boundary, marked with an ellipsis.
std::string plainText(std::string_view text, bool keepLines, std::size_t maxBytes) {
  static const std::string ellipsis = "…";
  std::string valid = repairUtf8(text);
  std::string clean;
  std::size_t i = 0;
  bool cut = false;
  while (i < valid.size()) {
    std::size_t length = utf8SequenceLength(valid, i);
    if (length == 0) length = 1;  // not reached: the text was repaired
    char32_t c = utf8CodePoint(valid, i, length);
    if (isLineBreak(c) && keepLines) {
      clean += '\n';
    } else if (isControlCharacter(c) || isBidirectionalControl(c) || isLineBreak(c)) {
      if (c == '\t' || c == '\r' || isLineBreak(c)) clean += ' ';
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

bool isControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool isBidirectionalControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

std::string_view cutAtCharacter(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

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

std::string plainLine(std::string_view text, std::size_t maxBytes) {
  return plainText(text, false, maxBytes);
}

std::string plainLines(std::string_view text, std::size_t maxBytes) {
  return plainText(text, true, maxBytes);
}

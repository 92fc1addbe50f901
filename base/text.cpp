/*
 * Cleans outside text for display. withoutInvisibleCharacters and plainText repair the UTF-8
 * first, then step through it one sequence at a time, testing each code point with the predicates
 * here. plainText, behind plainLine and plainLines, stops once its output passes the byte limit
 * and uses cutAtCharacter to make room for an ellipsis; markupEscaped works byte by byte.
 */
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
    // With keepLines, U+2028 and U+2029 become "\n" as well, so the result holds one kind of line
    // break.
    if (isLineBreak(c) && keepLines) {
      clean += '\n';
    } else if (isControlCharacter(c) || isBidirectionalControl(c) || isLineBreak(c)) {
      // Other controls vanish; tab, carriage return and line breaks leave a space so words stay
      // apart, turning "a\r\nb" into "a  b".
      if (c == '\t' || c == '\r' || isLineBreak(c)) clean += ' ';
    } else {
      clean.append(valid, i, length);
    }
    i += length;
    // Stops at the first character that takes the output past maxBytes, so the loop never builds
    // much more than the limit.
    if (clean.size() > maxBytes) {
      cut = true;
      break;
    }
  }
  if (!cut) return clean;
  // Back to a character boundary that leaves room for the ellipsis.
  std::size_t keep = maxBytes > ellipsis.size() ? maxBytes - ellipsis.size() : 0;
  clean.resize(cutAtCharacter(clean, keep).size());
  // Under 3 bytes keep is 0 and empty text comes back; exactly 3 gives the ellipsis alone.
  return maxBytes >= ellipsis.size() ? clean + ellipsis : clean;
}

}  // namespace

bool isControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool isBidirectionalControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

bool isInvisibleCharacter(char32_t c) {
  struct range {
    char32_t First;
    char32_t Last;
  };
  // Default_Ignorable_Code_Point (DerivedCoreProperties.txt), its reserved
  // code points included, then the braille blank.
  static constexpr range invisible[] = {
      {0x00AD, 0x00AD},   {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},
      {0x17B4, 0x17B5},   {0x180B, 0x180F}, {0x200B, 0x200F},   {0x202A, 0x202E},
      {0x2060, 0x206F},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
      {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0000, 0xE0FFF}, {0x2800, 0x2800},
  };
  for (const range& r : invisible) {
    if (c >= r.First && c <= r.Last) return true;
  }
  return false;
}

std::string withoutInvisibleCharacters(std::string_view original) {
  std::string text = repairUtf8(original);
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = utf8SequenceLength(text, i);
    if (length == 0) length = 1;  // not reached: the text was repaired
    if (!isInvisibleCharacter(utf8CodePoint(text, i, length))) kept.append(text, i, length);
    i += length;
  }
  return kept;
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

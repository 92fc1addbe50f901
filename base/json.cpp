/*
 * A recursive-descent reader for strict JSON. readJson starts readValue at depth 1, which
 * dispatches on the first character to the readers of objects, arrays, strings, literals and
 * numbers, each advancing the shared reader's Pos. Only the first failure is recorded with its
 * offset, and a failed read returns an empty value. Containers below the kept levels are still
 * parsed, but into a scratch value reset for each child. Strings decode to UTF-8 with malformed
 * input replaced by U+FFFD, and the writer escapes text for a JSON string literal.
 */
#include "base/json.h"

#include <cstdio>

#include "base/ascii.h"
#include "base/utf.h"

namespace {

// State shared by every read function: the input, the next byte to read, the first error, and the
// deepest level whose containers keep their children.
struct reader {
  std::string_view Text;
  std::size_t Pos = 0;
  std::string Error;
  std::size_t KeptLevels = jsonAllLevels;
};

// Keeps only the first error, so failures returned up through the callers cannot overwrite its
// offset. It always returns false, so callers can return its result directly.
bool fail(reader& r, const char* what) {
  if (r.Error.empty()) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s at offset %zu", what, r.Pos);
    r.Error = buffer;
  }
  return false;
}

bool atEnd(const reader& r) { return r.Pos >= r.Text.size(); }
// No bounds check here; every caller tests atEnd first.
char peek(const reader& r) { return r.Text[r.Pos]; }

void skipSpace(reader& r) {
  while (!atEnd(r)) {
    char c = peek(r);
    // Only the four JSON white-space characters count, so form feed and vertical tab are errors.
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++r.Pos;
  }
}

bool readValue(reader& r, jsonValue& out, std::size_t depth);

bool expectWord(reader& r, std::string_view word) {
  // substr stops at the text's end, so a cut-off "tru" fails the comparison instead of reading
  // past it. Pos stays at the literal's start for the error offset.
  if (r.Text.substr(r.Pos, word.size()) != word) return fail(r, "invalid literal");
  r.Pos += word.size();
  return true;
}

// Checks the RFC 8259 number grammar without converting the number. A leading 0 takes no more
// digits, so "01" stops after the 0, and the 1 then fails as an unexpected character. The literal
// is kept exactly as written.
bool readNumber(reader& r, jsonValue& out) {
  std::size_t start = r.Pos;
  if (peek(r) == '-') ++r.Pos;
  if (atEnd(r) || !isAsciiDigit(peek(r))) return fail(r, "invalid number");
  if (peek(r) == '0') {
    ++r.Pos;
  } else {
    while (!atEnd(r) && isAsciiDigit(peek(r))) ++r.Pos;
  }
  if (!atEnd(r) && peek(r) == '.') {
    ++r.Pos;
    if (atEnd(r) || !isAsciiDigit(peek(r)))
      return fail(r, "invalid number: digit expected after '.'");
    while (!atEnd(r) && isAsciiDigit(peek(r))) ++r.Pos;
  }
  if (!atEnd(r) && (peek(r) == 'e' || peek(r) == 'E')) {
    ++r.Pos;
    if (!atEnd(r) && (peek(r) == '+' || peek(r) == '-')) ++r.Pos;
    if (atEnd(r) || !isAsciiDigit(peek(r)))
      return fail(r, "invalid number: digit expected in exponent");
    while (!atEnd(r) && isAsciiDigit(peek(r))) ++r.Pos;
  }
  out.Kind = jsonKind::number;
  out.Text.assign(r.Text.substr(start, r.Pos - start));
  return true;
}

// Reads the four hex digits after "\u"; -1 when they are not hex digits.
long readHex4(reader& r) {
  // Pos never exceeds the size here, so the subtraction cannot wrap. On failure Pos is left at the
  // digits.
  if (r.Text.size() - r.Pos < 4) return -1;
  long value = 0;
  for (int k = 0; k < 4; ++k) {
    int digit = hexDigitValue(r.Text[r.Pos + k]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  r.Pos += 4;
  return value;
}

bool isHighSurrogate(long u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(long u) { return u >= 0xDC00 && u <= 0xDFFF; }

bool readUnicodeEscape(reader& r, std::string& out) {
  long unit = readHex4(r);
  if (unit < 0) return fail(r, "invalid \\u escape in string");
  if (isHighSurrogate(unit) && r.Text.substr(r.Pos, 2) == "\\u") {
    std::size_t saved = r.Pos;
    r.Pos += 2;
    long low = readHex4(r);
    if (low >= 0 && isLowSurrogate(low)) {
      appendUtf8(out, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
      return true;
    }
    r.Pos = saved;  // the next escape is read on its own
  }
  // Lone surrogates have no UTF-8 form, so each becomes U+FFFD.
  if (isHighSurrogate(unit) || isLowSurrogate(unit)) unit = 0xFFFD;
  appendUtf8(out, static_cast<char32_t>(unit));
  return true;
}

bool readEscape(reader& r, std::string& out) {
  ++r.Pos;  // the backslash
  if (atEnd(r)) return fail(r, "unexpected end of input in string");
  char c = peek(r);
  ++r.Pos;
  switch (c) {
    case '"':
      out += '"';
      return true;
    case '\\':
      out += '\\';
      return true;
    case '/':
      out += '/';
      return true;
    case 'b':
      out += '\b';
      return true;
    case 'f':
      out += '\f';
      return true;
    case 'n':
      out += '\n';
      return true;
    case 'r':
      out += '\r';
      return true;
    case 't':
      out += '\t';
      return true;
    case 'u':
      return readUnicodeEscape(r, out);
    default:
      // Steps back so the error offset points at the bad character after the backslash.
      --r.Pos;
      return fail(r, "invalid escape in string");
  }
}

bool readString(reader& r, std::string& out) {
  ++r.Pos;  // the opening quote
  while (true) {
    if (atEnd(r)) return fail(r, "unexpected end of input in string");
    // Read unsigned so that UTF-8 bytes compare as 0x80 and above.
    auto c = static_cast<unsigned char>(peek(r));
    if (c == '"') {
      ++r.Pos;
      return true;
    }
    if (c == '\\') {
      if (!readEscape(r, out)) return false;
    } else if (c < 0x20) {
      // Raw bytes below 0x20 are refused, because inside a string they must be escaped.
      return fail(r, "control character in string");
    } else if (c < 0x80) {
      // Copy a run of plain ASCII at once.
      std::size_t start = r.Pos;
      while (!atEnd(r)) {
        auto d = static_cast<unsigned char>(peek(r));
        if (d == '"' || d == '\\' || d < 0x20 || d >= 0x80) break;
        ++r.Pos;
      }
      out.append(r.Text.substr(start, r.Pos - start));
    } else {
      // A length of zero is taken as invalid. That one byte becomes U+FFFD before the next byte is
      // examined, so a cut-off two-byte run gives two replacements.
      std::size_t length = utf8SequenceLength(r.Text, r.Pos);
      if (length == 0) {
        appendUtf8(out, 0xFFFD);
        ++r.Pos;
      } else {
        out.append(r.Text.substr(r.Pos, length));
        r.Pos += length;
      }
    }
  }
}

bool readArray(reader& r, jsonValue& out, std::size_t depth) {
  out.Kind = jsonKind::array;
  ++r.Pos;
  skipSpace(r);
  if (!atEnd(r) && peek(r) == ']') {
    ++r.Pos;
    return true;
  }
  // The top-level value has depth 1. With keptLevels 0 the top container keeps no children, and
  // with 2 a container at depth 3 reads its children into the scratch value only.
  bool keep = depth <= r.KeptLevels;
  // Scratch target for children that are not kept, reset before each one so nothing from the
  // previous child remains.
  jsonValue dropped;
  while (true) {
    skipSpace(r);
    // Reached only after a comma, since an empty array has already returned, so a ']' here is a
    // trailing comma.
    if (!atEnd(r) && peek(r) == ']') return fail(r, "trailing comma in array");
    jsonValue* item = &dropped;
    if (keep) {
      out.Items.emplace_back();
      // The pointer into Items stays valid because nothing else is appended to out.Items until
      // readValue returns.
      item = &out.Items.back();
    } else {
      dropped = jsonValue();
    }
    if (!readValue(r, *item, depth + 1)) return false;
    skipSpace(r);
    if (atEnd(r)) return fail(r, "unexpected end of input in array");
    if (peek(r) == ',') {
      ++r.Pos;
      continue;
    }
    if (peek(r) == ']') {
      ++r.Pos;
      return true;
    }
    return fail(r, "expected ',' or ']' in array");
  }
}

bool readObject(reader& r, jsonValue& out, std::size_t depth) {
  out.Kind = jsonKind::object;
  ++r.Pos;
  skipSpace(r);
  if (!atEnd(r) && peek(r) == '}') {
    ++r.Pos;
    return true;
  }
  bool keep = depth <= r.KeptLevels;
  jsonMember dropped;
  while (true) {
    skipSpace(r);
    if (atEnd(r)) return fail(r, "unexpected end of input in object");
    if (peek(r) == '}') return fail(r, "trailing comma in object");
    if (peek(r) != '"') return fail(r, "expected a string as object key");
    // The key and value go into the kept member or the scratch one alike, so kept duplicates are
    // appended in text order.
    jsonMember* kept = &dropped;
    if (keep) {
      out.Members.emplace_back();
      kept = &out.Members.back();
    } else {
      dropped = jsonMember();
    }
    jsonMember& member = *kept;
    if (!readString(r, member.Key)) return false;
    skipSpace(r);
    if (atEnd(r) || peek(r) != ':') return fail(r, "expected ':' after object key");
    ++r.Pos;
    if (!readValue(r, member.Value, depth + 1)) return false;
    skipSpace(r);
    if (atEnd(r)) return fail(r, "unexpected end of input in object");
    if (peek(r) == ',') {
      ++r.Pos;
      continue;
    }
    if (peek(r) == '}') {
      ++r.Pos;
      return true;
    }
    return fail(r, "expected ',' or '}' in object");
  }
}

bool readValue(reader& r, jsonValue& out, std::size_t depth) {
  // Depth is checked before anything is read, so a million '[' fail at level 1001 instead of
  // recursing further.
  if (depth > jsonMaxDepth) return fail(r, "nesting deeper than 1000 levels");
  skipSpace(r);
  if (atEnd(r)) return fail(r, "unexpected end of input");
  // Begin is set after the leading white space and End after the value's last byte, so
  // substr(Begin, End - Begin) is the value as written, even when the value fails.
  out.Begin = r.Pos;
  bool ok = false;
  switch (peek(r)) {
    case '{':
      ok = readObject(r, out, depth);
      break;
    case '[':
      ok = readArray(r, out, depth);
      break;
    case '"':
      out.Kind = jsonKind::string;
      ok = readString(r, out.Text);
      break;
    case 't':
      out.Kind = jsonKind::boolean;
      // Kind and Boolean are set before the literal is checked; on failure readJson discards the
      // value anyway.
      out.Boolean = true;
      ok = expectWord(r, "true");
      break;
    case 'f':
      out.Kind = jsonKind::boolean;
      ok = expectWord(r, "false");
      break;
    case 'n':
      // null leaves Kind at its default.
      ok = expectWord(r, "null");
      break;
    default:
      if (peek(r) == '-' || isAsciiDigit(peek(r))) {
        ok = readNumber(r, out);
      } else {
        ok = fail(r, "invalid character looking for the beginning of a value");
      }
  }
  out.End = r.Pos;
  return ok;
}

}  // namespace

jsonReadResult readJson(std::string_view text, std::size_t keptLevels) {
  reader r{text, 0, std::string(), keptLevels};
  jsonReadResult result;
  // After a good value only white space may follow; anything else is an error at its offset.
  if (readValue(r, result.Value, 1)) {
    skipSpace(r);
    if (!atEnd(r)) fail(r, "invalid character after the top-level value");
  }
  if (!r.Error.empty()) {
    // A failed read never returns a partial tree.
    result.Value = jsonValue();
    result.Error = std::move(r.Error);
  }
  return result;
}

std::string_view jsonKindName(jsonKind kind) {
  switch (kind) {
    case jsonKind::null:
      return "null";
    case jsonKind::boolean:
      return "boolean";
    case jsonKind::number:
      return "number";
    case jsonKind::string:
      return "string";
    case jsonKind::array:
      return "array";
    case jsonKind::object:
      return "object";
  }
  // Reached only for a value outside the named enumerators.
  return "value";
}

namespace {

void appendJsonStringContent(std::string& out, std::string_view text) {
  // Escapes text for use between double quotes. Valid multi-byte UTF-8 is copied raw, except
  // U+2028 and U+2029, whose encodings E2 80 A8 and E2 80 A9 differ only in the last bit; the mask
  // 0xFE tests both at once.
  static const char hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      std::size_t length = utf8SequenceLength(text, i);
      if (length == 0) {
        out += "\\ufffd";
        i += 1;
      } else if (length == 3 && c == 0xE2 && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8) {
        out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
        i += 3;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '<':
        // <, > and & become escapes so the literal contains no markup characters where a page
        // embeds it in a script.
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
}

}  // namespace

std::string jsonStringContent(std::string_view text) {
  std::string out;
  // The unescaped size is a lower bound, since escapes only lengthen the text.
  out.reserve(text.size());
  appendJsonStringContent(out, text);
  return out;
}

std::string writeJsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  appendJsonStringContent(out, text);
  out += '"';
  return out;
}

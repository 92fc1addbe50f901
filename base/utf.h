// UTF-8 facilities: validation, repair, UTF-16 conversion, white space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

// Length of the valid UTF-8 sequence starting at s[i], or 0 when the byte
// there does not begin one (overlong forms, surrogates and values above
// U+10FFFF are not valid).
std::size_t utf8SequenceLength(std::string_view s, std::size_t i);

// The code point of the valid sequence of length bytes at s[i], length as
// utf8SequenceLength gives it.
char32_t utf8CodePoint(std::string_view s, std::size_t i, std::size_t length);

// Appends the UTF-8 form of a code point (callers pass valid scalar values).
void appendUtf8(std::string& out, char32_t codePoint);

// Replaces each byte that is not part of a valid sequence by U+FFFD.
std::string repairUtf8(std::string_view s);

// UTF-8 to UTF-16; bytes that are not valid UTF-8 become U+FFFD. The flag is
// false, with an empty result, when the text holds a NUL character: it could
// not be handed to an API that takes NUL-terminated text.
std::pair<std::u16string, bool> utf8ToUtf16(std::string_view s);

// UTF-16 to UTF-8; a surrogate that is not part of a pair becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view s);

// Removes characters with the Unicode White_Space property from both ends.
std::string_view trimWhiteSpace(std::string_view s);

// Compares a key with an ASCII lower-case name under simple Unicode case
// folding: besides ASCII letter case, U+017F folds to 's' and U+212A to 'k'.
bool keyMatches(std::string_view key, std::string_view lowerAsciiName);

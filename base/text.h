// Text from pages and servers made fit to show: the characters that must
// not reach a label or a file name, cutting to a size without splitting a
// character, and escaping for markup.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The C0 controls, DEL and the C1 controls.
bool isControlCharacter(char32_t c);

// The marks that change the order text is shown in (the Arabic letter mark,
// the left-to-right and right-to-left marks, embeddings, overrides and
// isolates), so that "evil\u202Etxt.exe" cannot pass for a text file.
bool isBidirectionalControl(char32_t c);

// The characters that show nothing and take no room, so that a name can
// hold them unseen: every default-ignorable code point (the soft hyphen,
// joiners, variation selectors, invisible operators, tags, the Hangul
// fillers and the like) and the braille blank, which draws as a space but is
// no space to any program that reads the name.
bool isInvisibleCharacter(char32_t c);

// The text without its invisible characters, as valid UTF-8 (U+FFFD for
// what is not).
std::string withoutInvisibleCharacters(std::string_view text);

// The longest start of text within limit bytes that does not split a UTF-8
// sequence.
std::string_view cutAtCharacter(std::string_view text, std::size_t limit);

// Safe for HTML content and quoted attributes, and for the markup of
// desktop notifications: the five characters of XML's markup escaped.
std::string markupEscaped(std::string_view text);

// A text made fit for one line of a label: no control characters, no
// bidirectional controls, valid UTF-8 (U+FFFD for what is not), at most
// maxBytes bytes (cut at a character boundary, marked with an ellipsis).
// Tabs and line breaks become spaces, which still separate words.
std::string plainLine(std::string_view text, std::size_t maxBytes = 200);

// The same, its line breaks kept as "\n".
std::string plainLines(std::string_view text, std::size_t maxBytes);

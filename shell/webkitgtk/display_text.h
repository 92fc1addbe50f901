// Text from pages and servers, made fit to show: escaped for markup, and
// cut to a size without splitting a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Safe for HTML content and quoted attributes, and for the markup of
// desktop notifications: the five characters of XML's markup escaped.
std::string markupEscaped(std::string_view text);

// The longest start of text within limit bytes that does not split a UTF-8
// sequence.
std::string_view cutAtCharacter(std::string_view text, std::size_t limit);

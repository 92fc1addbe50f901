// Text from pages and servers, made fit to show: escaped for markup, cut to
// a size without splitting a character, and cleaned for a label.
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

// A text from a page made fit for one line of a dialog: no control
// characters, no bidirectional overrides, valid UTF-8, at most maxBytes
// bytes (cut at a character boundary, marked with an ellipsis).
std::string plainLine(std::string_view text, std::size_t maxBytes = 200);

// A notification's body from a page as the desktop's notification service
// takes it: its lines kept, otherwise cleaned like plainLine, at most
// maxBytes bytes; escaped when the service reads the body as markup.
std::string notificationBody(std::string_view text, bool serviceReadsMarkup,
                             std::size_t maxBytes = 2000);

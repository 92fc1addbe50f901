// Text made safe for HTML content and quoted attributes, and for the
// markup of desktop notifications: the five characters of XML's markup.
#pragma once

#include <string>
#include <string_view>

std::string markupEscaped(std::string_view text);

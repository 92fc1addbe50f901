// The setup page template, built into the program from template.html with
// the stylesheet every page of the shell's own shares (page_style.css)
// written into it.
#pragma once

#include <string_view>

// UTF-8, LF line breaks, with the placeholders {{NAME}}, {{URL}}, {{ERR}}
// and {{KEY}}.
std::string_view setupPageTemplate();

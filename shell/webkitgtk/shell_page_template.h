// The template of the shell's own pages in a window (shell_page.html),
// built into the program with the stylesheet the setup page shares
// (setup_page/page_style.css) written into it.
#pragma once

#include <string_view>

// UTF-8, LF line breaks; its values and sections are those shell_pages.cpp
// fills.
std::string_view shellPageTemplate();

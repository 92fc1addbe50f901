// The setup page template, built into the program from template.html.
#pragma once

#include <string_view>

// UTF-8, LF line breaks, with the placeholders {{NAME}}, {{URL}} and {{ERR}}.
std::string_view setupPageTemplate();

// The templates of the shell's own pages, filled in one left-to-right pass.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct templateValue {
  std::string_view Name;
  // Put in as it is: the caller escapes it for its place, as
  // pages/page_resources.h says.
  std::string_view Text;
};

struct templateSection {
  std::string_view Name;
  bool Shown = false;
};

// {{NAME}} stands for the value of that name. {{#NAME}}...{{/NAME}} is kept
// while the section of that name is shown and {{^NAME}}...{{/NAME}} while it
// is not; a section's marker alone on its line takes the line break with it.
// A name that is given neither as a value nor as a section stays as written.
// Values are never read again, so text from outside cannot add placeholders.
std::string fillTemplate(std::string_view text, std::span<const templateValue> values,
                         std::span<const templateSection> sections = {});

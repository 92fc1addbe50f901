#include "base/template_fill.h"

namespace {

constexpr auto npos = std::string_view::npos;
// Names are short; a longer run is text, and no search goes far for its end.
constexpr std::size_t longestMarker = 64;

struct marker {
  char Kind = 0;  // '#' shown with the section, '^' without it, '/' its end, 0 a value
  std::string_view Name;
  std::size_t End = 0;  // just past the closing braces
};

// The marker that starts at text[at], if one does.
bool markerAt(std::string_view text, std::size_t at, marker& found) {
  if (text.compare(at, 2, "{{") != 0) return false;
  std::size_t close = text.substr(at + 2, longestMarker).find("}}");
  if (close == npos) return false;
  std::string_view inside = text.substr(at + 2, close);
  found.Kind = 0;
  if (!inside.empty() && (inside[0] == '#' || inside[0] == '^' || inside[0] == '/')) {
    found.Kind = inside[0];
    inside.remove_prefix(1);
  }
  found.Name = inside;
  found.End = at + 2 + close + 2;
  return true;
}

const templateValue* valueNamed(std::string_view name, std::span<const templateValue> values) {
  for (const templateValue& value : values) {
    if (value.Name == name) return &value;
  }
  return nullptr;
}

const templateSection* sectionNamed(std::string_view name,
                                    std::span<const templateSection> sections) {
  for (const templateSection& section : sections) {
    if (section.Name == name) return &section;
  }
  return nullptr;
}

// Past a section's marker, and past its line break when it stands alone on
// its line, so a template can give each marker a line of its own.
std::size_t pastMarker(std::string_view text, std::size_t at, std::size_t end) {
  bool lineStart = at == 0 || text[at - 1] == '\n';
  return lineStart && end < text.size() && text[end] == '\n' ? end + 1 : end;
}

}  // namespace

std::string fillTemplate(std::string_view text, std::span<const templateValue> values,
                         std::span<const templateSection> sections) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    marker found;
    if (!markerAt(text, at, found)) {
      out += text[at++];
      continue;
    }
    if (found.Kind == 0) {
      const templateValue* value = valueNamed(found.Name, values);
      if (value == nullptr) {
        out += text[at++];
        continue;
      }
      out += value->Text;
      at = found.End;
      continue;
    }
    const templateSection* section = sectionNamed(found.Name, sections);
    if (section == nullptr) {
      out += text[at++];
      continue;
    }
    bool kept = found.Kind == '/' || section->Shown == (found.Kind == '#');
    if (kept) {
      at = pastMarker(text, at, found.End);
      continue;
    }
    // Left out: on after the section's end, or nothing more when it has none.
    std::string end = "{{/" + std::string(found.Name) + "}}";
    std::size_t endAt = text.find(end, found.End);
    at = endAt == npos ? text.size() : pastMarker(text, endAt, endAt + end.size());
  }
  return out;
}

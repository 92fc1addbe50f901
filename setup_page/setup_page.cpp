#include "setup_page/setup_page.h"

#include <span>
#include <string>
#include <string_view>

#include "setup_page/page_template.h"

namespace {

struct fill {
  std::string_view placeholder;
  std::string_view value;
};

// The first fill whose placeholder starts at the front of rest, or null.
const fill* fillAt(std::string_view rest, std::span<const fill> fills) {
  for (const fill& candidate : fills) {
    if (rest.starts_with(candidate.placeholder)) return &candidate;
  }
  return nullptr;
}

}  // namespace

std::string setupPage(const std::string& address, const std::string& error,
                      const std::string& pageKey) {
  std::string url = address;
  std::erase(url, '"');  // the value sits inside a double-quoted attribute
  const fill fills[4] = {
      {"{{NAME}}", displayName}, {"{{URL}}", url}, {"{{ERR}}", error}, {"{{KEY}}", pageKey}};

  const std::string_view text = setupPageTemplate();
  std::string page;
  page.reserve(text.size() + url.size() + error.size() + pageKey.size());
  // One pass over the template only: values are appended, never rescanned.
  for (std::size_t at = 0; at < text.size();) {
    if (const fill* match = fillAt(text.substr(at), fills)) {
      page += match->value;
      at += match->placeholder.size();
    } else {
      page += text[at++];
    }
  }
  return page;
}

#include "setup_page/setup_page.h"

#include <string>
#include <string_view>

#include "base/json.h"
#include "base/template_fill.h"
#include "pages/page_resources.h"

std::string setupPage(const std::string& address, const std::string& error,
                      const std::string& pageKey) {
  std::string url = address;
  std::erase(url, '"');  // the value sits inside a double-quoted attribute
  // The key sits in the page's script as a text of it (hexadecimal digits
  // from the host, which escaping leaves as they are).
  std::string key = jsonStringContent(pageKey);
  const templateValue values[] = {
      {"NAME", displayName}, {"URL", url}, {"ERR", error}, {"KEY", key}};
  return fillTemplate(setupPageTemplate(), values);
}

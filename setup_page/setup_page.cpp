#include "setup_page/setup_page.h"

#include <string>
#include <string_view>

#include "base/template_fill.h"
#include "setup_page/page_template.h"

std::string setupPage(const std::string& address, const std::string& error,
                      const std::string& pageKey) {
  std::string url = address;
  std::erase(url, '"');  // the value sits inside a double-quoted attribute
  const templateValue values[] = {
      {"NAME", displayName}, {"URL", url}, {"ERR", error}, {"KEY", pageKey}};
  return fillTemplate(setupPageTemplate(), values);
}

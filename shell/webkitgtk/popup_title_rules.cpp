#include "shell/webkitgtk/popup_title_rules.h"

#include "base/ascii.h"
#include "base/host_elision.h"
#include "base/text.h"
#include "base/url.h"

std::string shownOrigin(std::string_view address, std::string_view registrableDomain) {
  if (startsWithIgnoringAsciiCase(address, "blob:")) address.remove_prefix(5);
  std::string origin = browserOrigin(address);
  if (!origin.empty()) {
    std::string host = comparableHost(address);
    std::size_t start = origin.find("://") + 3;
    origin.replace(start, host.size(),
                   elidedHost(host, asciiLower(registrableDomain), popupHostLimit));
    return origin;
  }
  if (address.empty()) return "about:blank";  // a new window's first document
  if (startsWithIgnoringAsciiCase(address, "about:")) {
    // Only its name: a query or fragment is the page's to choose.
    return plainLine(address.substr(0, address.find_first_of("?#")), 40);
  }
  return plainLine(urlOrigin(address), 40);
}

std::string popupTitle(std::string_view address, std::string_view registrableDomain,
                       std::string_view pageTitle, std::string_view fallback) {
  std::string title = plainLine(pageTitle);
  return shownOrigin(address, registrableDomain) + " — " +
         (title.empty() ? std::string(fallback) : title);
}

#include "shell/webkitgtk/popup_title_rules.h"

#include "base/ascii.h"
#include "base/host_elision.h"
#include "base/text.h"
#include "base/url.h"

std::string shownOrigin(std::string_view address, std::string_view registrableDomain) {
  std::string origin = browserOrigin(address);
  if (!origin.empty()) {
    // The same origin, its host shortened to fit a title bar.
    urlParts parts = splitUrl(origin);
    std::string host = comparableHost(origin);
    return originOf(parts.Scheme, elidedHost(host, asciiLower(registrableDomain), popupHostLimit),
                    portNumber(parts.Port));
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

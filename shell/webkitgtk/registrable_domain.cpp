/*
 * Wraps libsoup's base-domain lookup, turning a null host or no answer into an empty string.
 */
#include "shell/webkitgtk/registrable_domain.h"

#include <libsoup/soup.h>

std::string registrableDomainOf(const char* host) {
  if (host == nullptr) return "";
  const char* domain = soup_tld_get_base_domain(host, nullptr);
  return domain != nullptr ? domain : "";
}

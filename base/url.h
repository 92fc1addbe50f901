// Addresses split as a browser splits them, and what the program compares
// and names them by: the host in the browser's spelling and the origin.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/url_host.h"

// The parts of an address, each as written (letter case, escapes and the
// brackets of an IPv6 address kept). For http, https, ws, wss, ftp and file
// a backslash ends the authority as a slash does, as in a browser.
struct urlParts {
  std::string_view Scheme;       // before the first colon; empty when the address has none
  bool HasAuthority = false;     // "//" follows the scheme's colon
  bool HasUserInfo = false;      // an "@" in the authority
  std::string_view HostAndPort;  // the authority after its last "@"
  std::string_view Host;         // up to the first colon outside brackets
  std::string_view Port;         // after that colon; empty when there is none
  std::string_view Rest;         // after the authority, or after the scheme's colon without one
};

urlParts splitUrl(std::string_view url);

// A port as written: digits only, at most 65535. nullopt for any other text,
// the empty one included.
std::optional<int> portNumber(std::string_view port);

// The port a scheme (in lower case) uses when none is written; -1 for none.
int defaultPort(std::string_view lowerScheme);

// The host of an address as the browser writes it (browserHost): empty when
// the address has no authority, or its host or port is one the browser
// refuses.
std::string comparableHost(std::string_view url);

// The one spelling of an origin: the scheme (in lower case), "://", the
// host as given, and ":" and the port unless there is none or it is the
// scheme's own.
std::string originOf(std::string_view lowerScheme, std::string_view host, std::optional<int> port);

// The origin of an address as the browser writes it (originOf, with the
// host as browserHost writes it): the origin inside a blob: address,
// "file://" for a local file; empty for an address without a host
// (about:blank, data:, no address at all) or with one that no server's name
// could be, so a dialog never names a host that could break its line.
std::string browserOrigin(std::string_view url);

// scheme://host[:port] of an address as written, without user information,
// for the log; the scheme and a colon for an address without an authority
// ("data:"), "null" without a scheme.
std::string urlOrigin(std::string_view url);

// Which documents may call the page functions: the shell's own setup page
// and pages served from the host of the configured server.
#pragma once

#include <string>
#include <string_view>

// The setup page is shown as page text without a base address, so both
// engines report its document as about:blank.
inline constexpr std::string_view setupPageUrl = "about:blank";

// True for the setup page, and for a document whose host equals the host of
// the server address with ASCII letter case ignored (scheme and port may
// differ). A server without a host admits no other document.
bool senderAllowed(std::string_view sourceUrl, std::string_view server);

// scheme://host[:port] of an address, for the log; the scheme and a colon
// for an address without an authority ("data:").
std::string urlOrigin(std::string_view url);

// The host of an address as a browser writes it: bracketed IPv6 kept as is,
// non-ASCII labels in their ASCII-compatible (xn--) form, ASCII letters in
// lower case. Empty when the address has no authority.
std::string comparableHost(std::string_view url);

// The Punycode encoding of one label (RFC 3492), without the xn-- prefix.
// Empty when the label is not valid UTF-8.
std::string punycode(std::string_view label);

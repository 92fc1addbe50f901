// Which documents may call the page functions: the shell's own setup page
// and pages served from the host of the configured server.
#pragma once

#include <string>
#include <string_view>

// The setup page is shown as page text without a base address, so both
// engines report its document as about:blank.
inline constexpr std::string_view setupPageUrl = "about:blank";

// True for the setup page, and for a document whose host equals the host of
// the server address, both in the spelling the browser gives them (scheme
// and port may differ). A server without a host, or with one the browser
// would refuse, admits no other document.
bool senderAllowed(std::string_view sourceUrl, std::string_view server);

// scheme://host[:port] of an address, for the log; the scheme and a colon
// for an address without an authority ("data:").
std::string urlOrigin(std::string_view url);

// The host of an address as the browser writes it (browserHost): empty when
// the address has no authority or the browser would refuse its host.
std::string comparableHost(std::string_view url);

// Which documents may call the page functions: the shell's own setup page
// and pages served from the host of the configured server.
#pragma once

#include <set>
#include <string>
#include <string_view>

// Who may call is decided from what the host knows itself, never from an
// address a page reports or can rewrite: document.open() run from an
// about:blank frame or popup gives any page the address about:blank, so
// about:blank, in any spelling, admits nobody.
//
// The shell's own pages (the setup page; on Linux also the error,
// certificate and stopped pages of the main window) are known by a key:
// fresh for each showing, 128 random bits, rendered into the page text the
// host hands the engine and kept by the host. Only that document holds it,
// and no other page can read it: shown as text without an address of its
// own, the document has an origin of its own, which nothing shares.
//
// Any other document may call when the address the host knows for it (the
// source WebView2 reports; on Linux the address the main frame committed)
// has the host of the server address, both in the spelling the browser
// gives them; and, while the server address is https://, only over https://,
// since anyone on the way can rewrite a page sent in plain HTTP. Port may
// differ. A server without a host, or with one the browser would refuse,
// admits no document this way. A page can change its address only within its
// own origin or to about:blank, so this never grants more than its origin.
bool senderAllowed(std::string_view sourceUrl, std::string_view server);

// A page whose host's certificate the user let through in this run ("Continue
// to this server for this run", or the runtime's report of a refused
// certificate) may have been written by whoever presented that certificate:
// no better than plain HTTP, so it may not call. Hosts of that run, as
// comparableHost writes them.
bool overLetThroughCertificate(std::string_view sourceUrl,
                               const std::set<std::string>& letThroughHosts);

// True when a message's key is that of the shell page the host showed last.
// An empty key matches nothing.
bool shellPageKeyMatches(std::string_view messageKey, std::string_view shownKey);

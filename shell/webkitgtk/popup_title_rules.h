// What a popup window's title says: where its document is from, then the
// page's own title. The main window shows the stored server's pages only and
// needs no such sign; a popup can hold any host's, and a page can call itself
// anything, "Corvane" and a sign-in form included. Plain text rules, tested
// without a display.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Longer hosts are shortened from their start, their registrable domain
// kept whole.
inline constexpr std::size_t popupHostLimit = 48;

// The origin of the document at address as a person reads it: scheme, host
// in the browser's spelling (shortened past popupHostLimit, keeping the
// registrableDomain the public suffix list gives for it) and a port that is
// not the scheme's own; a blob's document's; "about:blank" and the like
// whole; otherwise the scheme alone ("data:").
std::string shownOrigin(std::string_view address, std::string_view registrableDomain);

// "origin — page title", the page's title made one plain line, or the
// fallback when the page has none. The origin comes first, where a title cut
// to fit a title bar or a task bar keeps it.
std::string popupTitle(std::string_view address, std::string_view registrableDomain,
                       std::string_view pageTitle, std::string_view fallback);

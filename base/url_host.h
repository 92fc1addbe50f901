// The host of a URL in the one spelling a browser gives it, so that two
// spellings of the same host compare equal.
#pragma once

#include <string>
#include <string_view>
#include <utility>

// The host as the URL Standard's host parser writes it, as Chromium and
// WebKit do: a bracketed IPv6 address in its compressed form, an IPv4
// address given in any number form (127.1, 0x7f.0.0.1, 0177.0.0.1,
// 2130706433) in dotted decimal, and any other name percent-decoded and
// turned into lower-case ASCII by UTS #46 (non-transitional), so that
// CAFÉ.example becomes xn--caf-dma.example and a full-width name or an
// ideographic full stop its ASCII form. The flag is false, with an empty
// host, where a browser refuses the host; an empty host is refused too.
std::pair<std::string, bool> browserHost(std::string_view host);

// A long host shortened for display as browsers shorten one: from its
// start, its end kept whole, so that what a person reads last, the domain
// someone registered, is always the real one. A host such as
// "erp.corp.example.com.aaaa.aaaa.attacker.test" must not pass for
// erp.corp.example.com by losing its end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The host itself when it has at most maxCharacters characters; otherwise
// "…" and as much of the host's end as fits, never less than its
// registrable domain (which is kept whole even where it alone is longer).
// registrableDomain is the host's end a registry hands out (example.co.uk
// in a.b.example.co.uk), as the public suffix list gives it; when it is
// empty or not the host's end, the last two labels stand for it, as the
// list's default rule gives them. The host is UTF-8; a character is a code
// point, and a leading dot of the kept end is dropped.
std::string elidedHost(std::string_view host, std::string_view registrableDomain,
                       std::size_t maxCharacters);

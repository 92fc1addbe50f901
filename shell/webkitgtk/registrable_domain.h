// The end of a host a registry hands out (example.co.uk in a.b.example.co.uk),
// from the public suffix list the network library carries, for shortening
// long hosts where people read them (base/host_elision.h).
#pragma once

#include <string>

// Empty where the list has no answer (an address, a suffix it does not list).
std::string registrableDomainOf(const char* host);

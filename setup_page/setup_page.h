// The shell's own page, on which the user types the server address.
#pragma once

#include <string>

// The display name: window title, setup page title and heading.
inline constexpr const char* displayName = "Corvane";

// The template filled in one left-to-right pass: the display name, the
// address with its double quotes removed, the error text, unescaped, and
// the page's key (hexadecimal digits from the host; empty: none), which
// its calls carry so the bridge knows the page for the shell's own.
std::string setupPage(const std::string& address, const std::string& error,
                      const std::string& pageKey = std::string());

// Brings a typed server address into canonical form, or rejects it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

// First the canonical address, then true when accepted; a rejected text
// gives an empty address and false. Pure, any thread, no length limit.
std::pair<std::string, bool> normalize(std::string_view text);

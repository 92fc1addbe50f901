// Secrets that pages must not guess: keys and nonces of 128 random bits.
#pragma once

#include <string>

// 32 lower-case hexadecimal digits from the system's cryptographic random
// source; empty when it gave nothing, which callers take as "no key".
std::string randomHexToken();

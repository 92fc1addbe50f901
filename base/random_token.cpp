/*
 * Turns 16 bytes from the system's random source into 32 lower-case hex digits, high half of each
 * byte first.
 */
#include "base/random_token.h"

#include "base/platform.h"

std::string randomHexToken() {
  unsigned char bytes[16] = {};
  if (!fillRandomBytes(bytes, sizeof bytes)) return std::string();
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

// Properties of every canonical address, whatever was typed.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "base/utf.h"
#include "settings/normalize.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::size_t countEscapes(std::string_view text, char high, char low) {
  std::size_t found = 0;
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] == '%' && text[i + 1] == high && (text[i + 2] == low || text[i + 2] == low + 32))
      ++found;
  }
  return found;
}

std::size_t countChar(std::string_view text, char c) {
  std::size_t found = 0;
  for (char d : text) found += d == c;
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view typed(reinterpret_cast<const char*>(data), size);
  auto [address, ok] = normalize(typed);
  check(address.empty() == !ok, "empty exactly when rejected");
  if (!ok) return 0;

  std::string_view rest = address;
  if (rest.rfind("https://", 0) == 0) {
    rest.remove_prefix(8);
  } else {
    check(rest.rfind("http://", 0) == 0, "begins with http:// or https://");
    rest.remove_prefix(7);
  }
  // A typed http:// or https://, in any letter case, is the scheme, written in lower case
  // and with nothing put in front; any other beginning gets https:// in front.
  std::string_view trimmed = trimWhiteSpace(typed);
  bool typedHttp = startsWithIgnoringAsciiCase(trimmed, "http://");
  bool typedScheme = typedHttp || startsWithIgnoringAsciiCase(trimmed, "https://");
  check(typedHttp == (address.rfind("http://", 0) == 0), "http:// exactly when typed");
  check(address.size() <= trimmed.size() + (typedScheme ? 0 : 8),
        "https:// put in front only without a scheme");
  for (unsigned char c : address) check(c >= 0x20 && c != 0x7F, "no NUL or control character");
  check(address.back() != '/', "no trailing slash");
  std::string_view authority = rest.substr(0, rest.find('/'));
  check(!authority.empty(), "a host or a port");
  check(authority.find('@') == std::string_view::npos, "no user information");
  // A '?' or '#' can only come from a decoded %3F or %23 in the path: the
  // typed query and fragment are gone.
  check(countChar(address, '?') <= countEscapes(typed, '3', 'F'), "no query");
  check(countChar(address, '#') <= countEscapes(typed, '2', '3'), "no fragment");
  return 0;
}

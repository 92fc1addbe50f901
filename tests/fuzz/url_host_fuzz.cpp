// Properties of every host in the browser's spelling, whatever was given.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/url_host.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view given(reinterpret_cast<const char*>(data), size);
  auto [host, ok] = browserHost(given);
  check(host.empty() == !ok, "empty exactly when refused");
  if (!ok) return 0;
  for (char c : host) {
    auto byte = static_cast<unsigned char>(c);
    check(byte > 0x20 && byte < 0x7F, "printable ASCII only");
    check(!(c >= 'A' && c <= 'Z'), "no upper-case letter");
    if (host.front() != '[') {
      check(std::string_view("#%/:<>?@[\\]^|").find(c) == std::string_view::npos,
            "no character a browser forbids in a name");
    }
  }
  // The browser's spelling is its own spelling.
  auto [again, stillOk] = browserHost(host);
  check(stillOk && again == host, "the same host when read again");
  return 0;
}

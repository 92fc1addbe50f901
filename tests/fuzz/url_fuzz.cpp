// Properties of every address split as a browser splits it, whatever was
// given: each part is a piece of the address, and the host and origin the
// program compares by are the browser's own spelling.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "base/url.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool within(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view url(reinterpret_cast<const char*>(data), size);
  urlParts parts = splitUrl(url);
  check(url.starts_with(parts.Scheme), "the scheme begins the address");
  for (std::string_view part : {parts.HostAndPort, parts.Host, parts.Port, parts.Rest}) {
    check(within(part, url), "every part is a piece of the address");
  }
  check(parts.HasAuthority || parts.Host.empty(), "no host without an authority");
  check(parts.HostAndPort.starts_with(parts.Host), "the host begins the host and port");

  std::string host = comparableHost(url);
  std::string origin = browserOrigin(url);
  std::string scheme = asciiLower(parts.Scheme);
  // A blob: address takes its document's origin, a file one "file://": the
  // others have an origin only where they have a host.
  if (scheme != "blob" && scheme != "file") {
    check(origin.empty() || !host.empty(), "an origin only with a host");
  }
  check(browserOrigin(origin) == origin, "the origin is its own origin");
  if (!host.empty()) {
    check(host == browserHost(parts.Host).first, "the host is the browser's spelling");
    check(browserHost(host).first == host, "the same host when read again");
  }
  if (!origin.empty() && scheme != "blob" && scheme != "file") {
    std::size_t after = origin.find("://");
    check(after != std::string::npos && origin.compare(after + 3, host.size(), host) == 0,
          "the origin names the host");
    check(comparableHost(origin) == host, "the origin has the same host");
  }
  check(!urlOrigin(url).empty(), "the log names every address");
  return 0;
}

// Whatever address is filled in, the page holds exactly one input element,
// and the address stays inside its double-quoted value attribute.
#include <cstdint>
#include <string>

#include "setup_page/setup_page.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++found;
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string address(reinterpret_cast<const char*>(data), size);
  static const std::string empty = setupPage("", "");
  static const std::size_t valueAt = empty.find("value=\"") + 7;
  check(count(empty, "<input") == 1, "the template holds one input element");

  std::string page = setupPage(address, "");
  std::string value = address;
  std::erase(value, '"');
  check(page.size() == empty.size() + value.size(), "only the address is added");
  check(page.compare(0, valueAt, empty, 0, valueAt) == 0, "the page before the value is unchanged");
  check(page.compare(valueAt, value.size(), value) == 0,
        "the value is the address less its quotes");
  check(page.compare(valueAt + value.size(), std::string::npos, empty, valueAt) == 0,
        "the page after the value is unchanged");

  // The error text is inserted as given; it must not disturb the rest.
  std::string withError = setupPage(address, address);
  check(withError.size() == page.size() + address.size(), "the error text is inserted once");
  return 0;
}

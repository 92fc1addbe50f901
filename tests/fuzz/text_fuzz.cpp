// Properties of every text made fit to show, whatever a page gave: within
// its size, valid UTF-8, and nothing left that could reorder, break or mark
// up the line it is shown on.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "base/utf.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Each character of valid UTF-8 text, or false at the first invalid byte.
template <typename each>
bool forEachCharacter(std::string_view text, each&& visit) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = utf8SequenceLength(text, i);
    if (length == 0) return false;
    visit(utf8CodePoint(text, i, length));
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t limit = data[0];  // small limits cut often
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  for (bool lines : {false, true}) {
    std::string shown = lines ? plainLines(text, limit) : plainLine(text, limit);
    check(shown.size() <= limit, "within its size");
    bool valid = forEachCharacter(shown, [&](char32_t c) {
      check(!isBidirectionalControl(c), "no bidirectional control");
      check(!isControlCharacter(c) || (lines && c == '\n'), "no control but a kept line break");
      check(c != 0x2028 && c != 0x2029, "no line or paragraph separator");
    });
    check(valid, "valid UTF-8");
  }

  std::string_view cut = cutAtCharacter(text, limit);
  check(text.starts_with(cut) && cut.size() <= limit, "a cut is a start within the limit");
  check(cut.size() == text.size() || cut.empty() ||
            (static_cast<unsigned char>(text[cut.size()]) & 0xC0) != 0x80,
        "a cut never ends inside a character");

  std::string escaped = markupEscaped(text);
  check(escaped.find_first_of("<>\"'") == std::string::npos, "no markup character left");
  return 0;
}

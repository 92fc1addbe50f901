// Properties of a text once its invisible characters are taken out, whatever
// a page or server gave: valid UTF-8, none of them left, nothing else taken,
// and nothing more to take.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "base/utf.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string visible = withoutInvisibleCharacters(text);
  std::string repaired = repairUtf8(text);

  std::size_t next = 0;  // where in the repaired text the next kept character is
  for (std::size_t i = 0; i < visible.size();) {
    std::size_t length = utf8SequenceLength(visible, i);
    check(length != 0, "valid UTF-8");
    if (length == 0) return 0;
    check(!isInvisibleCharacter(utf8CodePoint(visible, i, length)), "no invisible character");
    // Every kept character stands in the original, in order, with only
    // invisible ones skipped before it.
    while (next < repaired.size()) {
      std::size_t at = utf8SequenceLength(repaired, next);
      if (repaired.compare(next, at, visible, i, length) == 0) break;
      check(isInvisibleCharacter(utf8CodePoint(repaired, next, at)), "only invisible ones taken");
      next += at;
    }
    check(next < repaired.size(), "kept characters are the original's, in order");
    next += length;
    i += length;
  }
  check(withoutInvisibleCharacters(visible) == visible, "nothing more to take");
  return 0;
}

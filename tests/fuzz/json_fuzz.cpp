// The JSON reader must accept exactly what a second strict reader accepts on
// valid UTF-8 (nlohmann/json from Debian, used here only), apart from these
// documented differences: numbers beyond a double's range (kept as text
// here), lone surrogate escapes (read as U+FFFD here), nesting beyond the
// depth limit (refused here) and a leading byte-order mark (which the other
// reader skips and the settings file must not have). The other reader also
// stops at a raw NUL byte, which is never valid JSON.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/utf.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::size_t maxNesting(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// Whether the other reader refuses the text only for a lone surrogate escape
// or for a number too large for a double, which RFC 8259 leaves to readers.
bool refusedForKnownDifference(std::string_view text) {
  try {
    (void)nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& error) {
    return std::string_view(error.what()).find("surrogate") != std::string_view::npos;
  } catch (const nlohmann::json::out_of_range& error) {
    return error.id == 406;  // number overflow
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  jsonReadResult ours = readJson(text);
  check(ours.Error.empty() || ours.Value.Kind == jsonKind::null, "a failed read yields no value");
  if (ours.Error.empty()) {
    check(ours.Value.Begin <= ours.Value.End && ours.Value.End <= size, "value bounds");
  }
  if (text.find('\0') != std::string_view::npos) {
    check(!ours.Error.empty(), "a raw NUL byte is refused");
    return 0;
  }
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
    check(!ours.Error.empty(), "a byte-order mark is refused");
    return 0;
  }
  if (repairUtf8(text) != text || maxNesting(text) > jsonMaxDepth) return 0;
  bool theirs = nlohmann::json::accept(text.begin(), text.end());
  if (ours.Error.empty() && !theirs) {
    check(refusedForKnownDifference(text), "accepted a text the strict reader refuses");
  } else if (!ours.Error.empty() && theirs) {
    check(false, "refused a text the strict reader accepts");
  }
  return 0;
}

// Any text a page posts is either a call message whose params elements are
// each one JSON value that converts or fails with a reason, or refused with a
// reason; nothing else.
#include <cstdint>
#include <string>

#include "base/json.h"
#include "bridge/call_message.h"
#include "bridge/page_function.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  callMessageRead read = readCallMessage(text);
  jsonReadResult json = readJson(text);
  if (!json.Error.empty()) check(!read.Error.empty(), "malformed JSON is never a call message");
  if (!read.Error.empty()) return 0;
  check(json.Value.Kind == jsonKind::object || json.Value.Kind == jsonKind::null,
        "a call message is an object or the bare null");
  for (const std::string& raw : read.Message.Params) {
    jsonReadResult element = readJson(raw);
    check(element.Error.empty(), "each params element is one JSON value");
    std::string textArgument;
    std::string error = convertRawArgument(raw, textArgument);
    bool convertible =
        element.Value.Kind == jsonKind::string || element.Value.Kind == jsonKind::null;
    check(error.empty() == convertible, "only strings and null convert to a text");
    if (convertible) check(textArgument == element.Value.Text, "a text argument is the string");
  }
  return 0;
}

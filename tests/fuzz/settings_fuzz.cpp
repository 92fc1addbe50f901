// Any bytes in the settings file give a usable outcome, and a written value
// reads back as the same text when it is valid UTF-8.
#include <cstdint>
#include <string>

#include "base/json.h"
#include "base/utf.h"
#include "settings/settings.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);

  std::string read = serverFromSettingsText(bytes);
  check(read.find('\0') == std::string::npos, "a read address never holds NUL");
  check(repairUtf8(read) == read, "a read address is valid UTF-8");

  std::string written = settingsText(bytes);
  check(readJson(written).Error.empty(), "the written file is well-formed");
  check(written.rfind("{\n  \"server\": \"", 0) == 0 && written.back() == '}' &&
            written[written.size() - 2] == '\n',
        "three-line layout");
  std::string back = serverFromSettingsText(written);
  if (bytes.find('\0') != std::string::npos) {
    check(back.empty(), "a value holding NUL reads as no address");
  } else if (repairUtf8(bytes) == bytes) {
    check(back == bytes, "valid UTF-8 reads back unchanged");
  } else {
    check(back == repairUtf8(bytes), "invalid bytes read back as U+FFFD");
  }
  return 0;
}

// server_preset.exe: the installer's helper (server_preset.h) as a Windows
// program without a window. The arguments come as the C runtime splits the
// command line, by the system's rules, so the installer hands over its own
// arguments as it got them and never quotes the address itself.
#include <cwchar>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/utf.h"
#include "resources/server_preset.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    std::u16string text(argv[i], argv[i] + std::wcslen(argv[i]));
    std::string converted = utf16ToUtf8(text);
    // A lone surrogate would reach the settings file as U+FFFD, an address
    // nobody gave.
    if (utf8ToUtf16(converted).first != text) {
      logLine("an argument is not valid UTF-16");
      return presetRejected;
    }
    arguments.push_back(std::move(converted));
  }
  return runServerPreset(arguments);
}

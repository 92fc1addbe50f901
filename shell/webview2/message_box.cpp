// The missing-runtime message box of the Windows host.
#include <windows.h>

#include <string>

#include "base/utf.h"
#include "shell/host.h"

namespace {

// No text when the text holds NUL and so cannot be handed to Windows.
std::pair<std::wstring, bool> wideOrNothing(const std::string& text) {
  auto [utf16, convertible] = utf8ToUtf16(text);
  return {std::wstring(utf16.begin(), utf16.end()), convertible};
}

}  // namespace

void messageBox(const std::string& caption, const std::string& text) {
  auto [wideCaption, captionUsable] = wideOrNothing(caption);
  auto [wideText, textUsable] = wideOrNothing(text);
  // No owner window: the box stands on its own. Its answer is always OK.
  MessageBoxW(nullptr, textUsable ? wideText.c_str() : nullptr,
              captionUsable ? wideCaption.c_str() : nullptr, MB_OK | MB_ICONINFORMATION);
}

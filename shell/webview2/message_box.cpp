// The missing-runtime message box of the Windows host.
#include <windows.h>

#include <optional>
#include <string>

#include "platform/wide_text.h"
#include "shell/host.h"
#include "shell/webview2/texts.h"

void messageBox(const std::string& caption, const std::string& text) {
  // No text where the text holds NUL and so cannot be handed to Windows.
  std::optional<std::wstring> wideCaption = toWide(caption);
  std::optional<std::wstring> wideText = toWide(text);
  // No owner window: the box stands on its own. Its answer is always OK.
  MessageBoxW(nullptr, wideText ? wideText->c_str() : nullptr,
              wideCaption ? wideCaption->c_str() : nullptr, MB_OK | MB_ICONINFORMATION);
}

std::string missingBrowserText() { return texts::missingRuntime(); }

// The window's own questions and notices: message boxes owned by the window,
// so that they stay over it and it takes no input while one is up.
#include <windows.h>

#include <string>

#include "platform/wide_text.h"
#include "shell/webview2/windows_host.h"

namespace {

constexpr const wchar_t* caption = L"Corvane";

// The button texts of the box being opened. A hook procedure takes no
// context of its own; the box is modal on this one thread, so one at a time.
struct buttonTexts {
  std::wstring First;
  std::wstring Second;
};
const buttonTexts* openingBox = nullptr;

// The box's buttons are renamed as it is activated, before it is drawn.
LRESULT CALLBACK renameButtons(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && openingBox != nullptr) {
    auto box = reinterpret_cast<HWND>(wParam);
    SetDlgItemTextW(box, IDYES, openingBox->First.c_str());
    SetDlgItemTextW(box, IDNO, openingBox->Second.c_str());
    openingBox = nullptr;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

bool askChoice(HWND owner, const std::string& text, const std::string& first,
               const std::string& second) {
  buttonTexts texts{toWide(first).value_or(L""), toWide(second).value_or(L"")};
  std::wstring wideText = toWide(text).value_or(L"");
  openingBox = &texts;
  HHOOK hook = SetWindowsHookExW(WH_CBT, renameButtons, nullptr, GetCurrentThreadId());
  // The first button is the default: Enter keeps what the user has.
  int answer = MessageBoxW(owner, wideText.c_str(), caption,
                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1 | MB_APPLMODAL);
  if (hook != nullptr) UnhookWindowsHookEx(hook);
  openingBox = nullptr;
  return answer != IDNO;
}

void tellOwned(HWND owner, const std::string& text) {
  std::wstring wideText = toWide(text).value_or(L"");
  MessageBoxW(owner, wideText.c_str(), caption, MB_OK | MB_ICONWARNING | MB_APPLMODAL);
}

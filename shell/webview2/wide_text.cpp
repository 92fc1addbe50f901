/*
 * Converts text between the core's UTF-8 and Windows' UTF-16, and takes ownership of strings the
 * browser returns.
 */
#include "shell/webview2/wide_text.h"

#include <objbase.h>

#include "base/utf.h"

std::optional<std::wstring> toWide(std::string_view text) {
  auto [utf16, convertible] = utf8ToUtf16(text);
  if (!convertible) return std::nullopt;
  // wchar_t is 16 bits on Windows, so each UTF-16 unit becomes one wchar_t.
  return std::wstring(utf16.begin(), utf16.end());
}

std::string fromWide(const wchar_t* text) {
  std::u16string utf16;
  // Reads up to the terminating NUL, so the pointer must not be null.
  for (; *text != L'\0'; ++text) utf16.push_back(static_cast<char16_t>(*text));
  return utf16ToUtf8(utf16);
}

std::optional<std::string> takeBrowserString(HRESULT result, LPWSTR text) {
  std::optional<std::string> taken;
  if (SUCCEEDED(result) && text != nullptr) taken = fromWide(text);
  CoTaskMemFree(text);
  return taken;
}

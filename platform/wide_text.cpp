/*
 * Converts between UTF-8 and Windows wide strings through base/utf's UTF-16 text, copying each
 * code unit across.
 */
#include "platform/wide_text.h"

#include "base/utf.h"

std::optional<std::wstring> toWide(std::string_view text) {
  auto [utf16, convertible] = utf8ToUtf16(text);
  if (!convertible) return std::nullopt;
  return std::wstring(utf16.begin(), utf16.end());
}

std::string fromWide(std::wstring_view text) {
  return utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

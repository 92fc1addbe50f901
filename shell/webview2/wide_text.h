// Text between the core's UTF-8 and the UTF-16 of Windows and the browser.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// UTF-16 for a Windows call; nothing when the text holds NUL.
std::optional<std::wstring> toWide(std::string_view text);

// A NUL-terminated UTF-16 text as UTF-8.
std::string fromWide(const wchar_t* text);

// Takes an out string of the browser and frees it as its owner must: with
// CoTaskMemFree, whether or not the call succeeded. Nothing on failure.
std::optional<std::string> takeBrowserString(HRESULT result, LPWSTR text);

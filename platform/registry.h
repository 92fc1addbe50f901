// Reading values of the Windows registry, for the Windows host and the
// installer's helpers.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

// A REG_SZ value as text, up to its first NUL whether or not it has one;
// nothing for another type, a missing key or value, or one longer than the
// longest path.
std::optional<std::wstring> registryText(HKEY root, const std::wstring& keyPath, REGSAM view,
                                         const wchar_t* valueName);

// A REG_DWORD value; nothing for another type or a missing key or value.
std::optional<DWORD> registryNumber(HKEY root, const std::wstring& keyPath, REGSAM view,
                                    const wchar_t* valueName);

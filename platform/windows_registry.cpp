/*
 * Reads one string or one DWORD value from a registry key under a given root and view.
 * registryText and registryNumber each pass a lambda to readValue. readValue opens the key with
 * query access plus the view flags, runs the lambda and closes the key again. A key that cannot be
 * opened, a missing value or a value of another type gives nullopt.
 */
#include <vector>

#include "platform/registry.h"

namespace {

constexpr DWORD longestPathCharacters = 32767;

std::optional<std::wstring> textOf(HKEY key, const wchar_t* valueName) {
  DWORD type = 0;
  DWORD bytes = 0;
  // The first query only asks for the type and byte size. Strings longer than 32767 characters
  // plus a terminator are refused before anything is allocated.
  if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
      type != REG_SZ || bytes > (longestPathCharacters + 1) * sizeof(wchar_t))
    return std::nullopt;
  // One more, zeroed: the stored data need not end in a NUL.
  std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
  DWORD read = bytes;
  if (RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                       &read) != ERROR_SUCCESS ||
      type != REG_SZ || read > bytes)
    return std::nullopt;
  // The wstring stops at the first NUL, so anything stored after an embedded NUL is dropped.
  return std::wstring(buffer.data());
}

std::optional<DWORD> numberOf(HKEY key, const wchar_t* valueName) {
  DWORD type = 0;
  DWORD value = 0;
  DWORD bytes = sizeof(value);
  if (RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || bytes != sizeof(value))
    return std::nullopt;
  return value;
}

template <class Read>
auto readValue(HKEY root, const std::wstring& keyPath, REGSAM view, Read read)
    -> decltype(read(HKEY())) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
    return std::nullopt;
  auto value = read(key);
  RegCloseKey(key);
  return value;
}

}  // namespace

std::optional<std::wstring> registryText(HKEY root, const std::wstring& keyPath, REGSAM view,
                                         const wchar_t* valueName) {
  return readValue(root, keyPath, view, [valueName](HKEY key) { return textOf(key, valueName); });
}

std::optional<DWORD> registryNumber(HKEY root, const std::wstring& keyPath, REGSAM view,
                                    const wchar_t* valueName) {
  return readValue(root, keyPath, view, [valueName](HKEY key) { return numberOf(key, valueName); });
}

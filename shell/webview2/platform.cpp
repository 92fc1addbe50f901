// Win32 primitives of the core (base/platform.h): UTF-8 paths and texts in
// the core, UTF-16 at every Windows call.
#include "base/platform.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "base/utf.h"

namespace {

// Nothing when the text holds NUL: no Windows path or name can.
std::optional<std::wstring> toWide(std::string_view text) {
  auto [utf16, convertible] = utf8ToUtf16(text);
  if (!convertible) return std::nullopt;
  return std::wstring(utf16.begin(), utf16.end());
}

std::string fromWide(std::wstring_view text) {
  return utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

bool isFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// MoveFileExW refuses to replace a read-only file on Windows; asked first,
// so the file stays as it is on every system the program runs on.
bool isReadOnlyFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool writeAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

bool writeFlushed(const std::wstring& path, std::string_view bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = writeAll(file, bytes) && FlushFileBuffers(file);
  return CloseHandle(file) && written;
}

}  // namespace

bool usesWindowsPaths() { return true; }

std::string environmentVariable(const char* name) {
  std::optional<std::wstring> wideName = toWide(name);
  if (!wideName) return std::string();
  std::vector<wchar_t> value(256);
  while (true) {
    DWORD length =
        GetEnvironmentVariableW(wideName->c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return std::string();  // not set, or set to nothing
    if (length < value.size()) return fromWide(std::wstring_view(value.data(), length));
    value.resize(length);  // the size it asks for, terminator included
  }
}

bool makeFolders(const std::string& path) {
  std::optional<std::wstring> widePath = toWide(path);
  if (!widePath || widePath->empty()) return false;
  const std::wstring& full = *widePath;
  // Every prefix that ends before a separator, then the whole path. Drive
  // and share prefixes ("C:", "\\server") simply fail to be created.
  for (std::size_t i = 1; i <= full.size(); ++i) {
    if (i < full.size() && full[i] != L'\\' && full[i] != L'/') continue;
    std::wstring prefix = full.substr(0, i);
    if (!isFolder(prefix)) CreateDirectoryW(prefix.c_str(), nullptr);
  }
  return isFolder(full);
}

std::pair<std::string, bool> readWholeFile(const std::string& path) {
  std::optional<std::wstring> widePath = toWide(path);
  if (!widePath) return {std::string(), false};
  // A folder of that name cannot be opened this way, so it reads as missing.
  HANDLE file = CreateFileW(widePath->c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {std::string(), false};
  std::string bytes;
  char buffer[65536];
  bool readable = true;
  while (true) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      readable = false;
      break;
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  CloseHandle(file);
  if (!readable) return {std::string(), false};
  return {std::move(bytes), true};
}

bool replaceFileDurably(const std::string& path, const std::string& tempPath,
                        std::string_view bytes) {
  std::optional<std::wstring> target = toWide(path);
  std::optional<std::wstring> temp = toWide(tempPath);
  if (!target || !temp || isReadOnlyFile(*target)) return false;
  if (!writeFlushed(*temp, bytes) ||
      !MoveFileExW(temp->c_str(), target->c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temp->c_str());
    return false;
  }
  return true;
}

// The system's IDN conversion: IDNA2008 with the UTS #46 mapping since
// Windows 8, which is what the browser applies to host names.
std::pair<std::string, bool> domainToAscii(std::string_view unicodeDomain) {
  std::optional<std::wstring> wide = toWide(unicodeDomain);
  if (!wide || wide->empty() || wide->size() > 0x7FFFFFFF) return {std::string(), false};
  int length = static_cast<int>(wide->size());
  int needed = IdnToAscii(0, wide->c_str(), length, nullptr, 0);
  if (needed <= 0) return {std::string(), false};
  std::wstring ascii(static_cast<std::size_t>(needed), L'\0');
  int written = IdnToAscii(0, wide->c_str(), length, ascii.data(), needed);
  if (written <= 0) return {std::string(), false};
  ascii.resize(static_cast<std::size_t>(written));
  return {fromWide(ascii), true};
}

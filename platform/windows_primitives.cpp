// Win32 primitives of the core (base/platform.h): UTF-8 paths and texts in
// the core, UTF-16 at every Windows call.
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>
#include <ntsecapi.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/platform.h"
#include "base/temporary_names.h"
#include "platform/wide_text.h"

namespace {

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

namespace {

std::wstring folderOf(const std::wstring& path) {
  std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

std::wstring nameOf(const std::wstring& path) {
  std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// The file itself when the path is (or passes through) a symbolic link, so
// that the link stays and its target is replaced; the path as it is when
// there is no file yet.
std::optional<std::wstring> finalTarget(const std::wstring& path) {
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return path;
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring final(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length >= final.size()) {
    final.resize(length + 1);
    length = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  CloseHandle(file);
  if (length == 0 || length >= final.size()) return std::nullopt;
  final.resize(length);
  return final;
}

bool processRuns(std::uint64_t processId) {
  if (processId > 0xFFFFFFFFu) return false;
  HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

// Temporary files left by saves that were cut short: their process is gone.
void removeStaleTemporaries(const std::wstring& target) {
  std::wstring folder = folderOf(target);
  std::string name = fromWide(nameOf(target));
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((target + L".*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::optional<std::uint64_t> owner = temporaryFileOwner(fromWide(found.cFileName), name);
    if (!owner || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    if (*owner == 0 || !processRuns(*owner)) DeleteFileW((folder + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// A new file of its own beside the target; INVALID_HANDLE_VALUE, with the
// last error set, when none can be made.
HANDLE createTemporaryBeside(const std::wstring& target, std::wstring& tempPath) {
  static std::atomic<std::uint64_t> counter{0};
  std::string name = fromWide(nameOf(target));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::optional<std::wstring> tempName =
        toWide(temporaryFileName(name, GetCurrentProcessId(), ++counter));
    if (!tempName) break;
    tempPath = folderOf(target) + *tempName;
    HANDLE file = CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

bool writeAndClose(HANDLE file, std::string_view bytes) {
  bool written = writeAll(file, bytes) && SetEndOfFile(file) && FlushFileBuffers(file);
  return CloseHandle(file) && written;
}

// The plain write, for a folder that takes no new file: not atomic, but what
// the file's own access rules allow, and it keeps the file's attributes.
bool writeInPlace(const std::wstring& target, std::string_view bytes) {
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  return file != INVALID_HANDLE_VALUE && writeAndClose(file, bytes);
}

// The old file's attributes and access rules, given to the new one before
// it takes the old one's place: an owner-only file stays owner-only.
void copyFileProperties(const std::wstring& from, const std::wstring& to) {
  DWORD attributes = GetFileAttributesW(from.c_str());
  constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kept) != 0)
    SetFileAttributesW(to.c_str(), attributes & kept);
  PACL rules = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(from.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &rules, nullptr, &descriptor) != ERROR_SUCCESS)
    return;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  SECURITY_INFORMATION which =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                          : UNPROTECTED_DACL_SECURITY_INFORMATION);
  SetNamedSecurityInfoW(const_cast<wchar_t*>(to.c_str()), SE_FILE_OBJECT, which, nullptr, nullptr,
                        rules, nullptr);
  LocalFree(descriptor);
}

// One rename, which takes the old file's place at once on NTFS and under
// Wine; ReplaceFileW is not used because Wine's moves the old file aside
// first, so that for a moment there is none, and leaves its backup files
// behind when two copies save at once.
bool publish(const std::wstring& tempPath, const std::wstring& target) {
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
    copyFileProperties(target, tempPath);
  return MoveFileExW(tempPath.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

}  // namespace

bool replaceFileDurably(const std::string& path, std::string_view bytes) {
  std::optional<std::wstring> widePath = toWide(path);
  if (!widePath) return false;
  std::optional<std::wstring> target = finalTarget(*widePath);
  if (!target || isReadOnlyFile(*target) || isFolder(*target)) return false;
  bool exists = GetFileAttributesW(target->c_str()) != INVALID_FILE_ATTRIBUTES;
  removeStaleTemporaries(*target);
  std::wstring tempPath;
  HANDLE temp = createTemporaryBeside(*target, tempPath);
  if (temp == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_ACCESS_DENIED && exists && writeInPlace(*target, bytes);
  }
  if (!writeAndClose(temp, bytes) || !publish(tempPath, *target)) {
    DeleteFileW(tempPath.c_str());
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

// RtlGenRandom (advapi32's SystemFunction036): the system's generator,
// without a cryptography provider to open.
bool fillRandomBytes(unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    ULONG chunk = count > 0x10000 ? 0x10000 : static_cast<ULONG>(count);
    if (!RtlGenRandom(bytes, chunk)) return false;
    bytes += chunk;
    count -= chunk;
  }
  return true;
}

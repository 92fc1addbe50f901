// The double's record: one JSON array per line, appended to
// CORVANE_DOUBLE_LOG, and the texts it is made of.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/wine/json_text.h"
#include "tests/wine/webview2_double.h"

namespace webview2Double {

// ------------------------------------------------------------------- texts

std::string utf8(const wchar_t* text, int length) {
  // A null pointer yields an empty string rather than failing.
  if (text == nullptr) return std::string();
  // The first call only measures the UTF-8 size. The second call fills a string of exactly that
  // size.
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  // With a negative length the size counts the terminating null. For example, L"ab" measures 3
  // bytes, and the trailing null is dropped to leave "ab".
  if (length < 0 && !out.empty()) out.pop_back();  // the terminator
  return out;
}

std::wstring wide(const std::string& text) {
  // The length is given explicitly, so the measured size has no terminator and nothing needs
  // trimming.
  int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::string variable(const wchar_t* name) {
  wchar_t value[4096];
  DWORD length = GetEnvironmentVariableW(name, value, 4096);
  // A result of 0 means the variable is unset or empty. A result of 4096 or more means the value
  // did not fit. Both cases yield an empty string.
  return length == 0 || length >= 4096 ? std::string() : utf8(value, static_cast<int>(length));
}

std::optional<std::string> textOf(const wchar_t* text) {
  // A null pointer stays absent, so the record can write null instead of an empty text.
  if (text == nullptr) return std::nullopt;
  return utf8(text);
}

std::pair<std::string, bool> fileContent(const std::string& path) {
  // The share flags allow reading a file that another handle holds open for writing or deletion.
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {std::string(), false};
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return {bytes, true};
}
namespace {

std::string jsonField(const std::optional<std::string>& field) {
  return field ? jsonText(*field) : "null";
}

}  // namespace

// ------------------------------------------------------------------ the record

DWORD uiThread = 0;

void record(std::initializer_list<std::optional<std::string>> fields) {
  std::string line = "[";
  for (const auto& field : fields) {
    // A comma goes before every field except the first, e.g. {a, absent} becomes
    // [jsonText(a),null].
    if (line.size() > 1) line += ",";
    line += jsonField(field);
  }
  line += "]\n";
  std::string path = variable(L"CORVANE_DOUBLE_LOG");
  // Without a log path the line is built but silently dropped.
  if (path.empty()) return;
  // Opened per line and written at once: the process may end any moment.
  HANDLE file = CreateFileW(wide(path).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

// Every call must come on the thread that created the environment.
void recordCall(std::initializer_list<std::optional<std::string>> fields) {
  // A uiThread of 0 disables the check. Otherwise a wrongThread line carrying the first field
  // precedes the call's own line, so fields must not be empty.
  if (uiThread != 0 && GetCurrentThreadId() != uiThread) record({"wrongThread", *fields.begin()});
  record(fields);
}

// The variable is re-read on every call and must equal the step name exactly.
bool failing(const char* step) { return variable(L"CORVANE_DOUBLE_FAIL") == step; }

std::string number(long long value) { return std::to_string(value); }

std::string hex8(HRESULT code) {
  char text[9];
  // The cast shows negative codes as their full 32-bit pattern, e.g. 0x1 prints as 00000001.
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(code));
  return text;
}

std::string rectText(const RECT& r) {
  // Gives left, top, right, bottom, e.g. 0,0,640,480.
  return number(r.left) + "," + number(r.top) + "," + number(r.right) + "," + number(r.bottom);
}

}  // namespace webview2Double

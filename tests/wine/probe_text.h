// What the suite's Win32 probes share: UTF-8 and JSON for their report
// lines, one line per step on standard output, a window's class and text
// read across processes, and the last line: how the program they ran ended.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/wine/json_text.h"

inline std::string utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

inline std::string jsonString(const std::wstring& text) { return jsonText(utf8(text)); }

inline void report(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

inline std::wstring className(HWND window) {
  wchar_t name[256] = L"";
  GetClassNameW(window, name, 256);
  return name;
}

inline std::wstring windowText(HWND window) {
  wchar_t text[4096] = L"";
  DWORD_PTR copied = 0;
  // WM_GETTEXT is marshalled across processes; a hung program cannot stall us.
  SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      2000, &copied);
  return text;
}

// Waits for the program the probe started, kills it when it does not end in
// time, reports its exit status (or that it timed out) and closes its handles.
inline void reportExitAndClose(PROCESS_INFORMATION& process, DWORD timeoutMs) {
  if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 5000);
    report("{\"step\":\"exit\",\"timedOut\":true}");
  } else {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    report("{\"step\":\"exit\",\"timedOut\":false,\"code\":" + std::to_string(code) + "}");
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

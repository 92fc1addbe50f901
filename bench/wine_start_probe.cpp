// The baseline for Corvane.exe's start-up under Wine: a windowed program
// that does nothing but create the file named by CORVANE_BENCH_STARTED as
// soon as its own code runs, and end. run_bench.py times it like
// Corvane.exe, so what Wine itself costs to start a program can be taken
// out of Corvane.exe's time to its first navigation.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  wchar_t path[4096];
  DWORD length = GetEnvironmentVariableW(L"CORVANE_BENCH_STARTED", path, 4096);
  if (length == 0 || length >= 4096) return 1;
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(file);
  return 0;
}

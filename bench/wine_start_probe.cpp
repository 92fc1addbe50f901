// The baseline for Corvane.exe's start-up under Wine: a windowed program
// that makes only the system calls every such program makes. It creates the
// file named by CORVANE_BENCH_STARTED as soon as its own code runs, then
// joins a single-threaded COM apartment, registers a window class, creates
// and shows a 1360 x 860 window, creates the file named by
// CORVANE_BENCH_WINDOW, and ends. run_bench.py times it like Corvane.exe,
// so what Wine itself costs to start a windowed program can be taken out
// of Corvane.exe's time to its first navigation.
#include <windows.h>
// windows.h first: objbase.h relies on its types.
#include <objbase.h>

namespace {

bool touchFileNamedBy(const wchar_t* variable) {
  wchar_t path[4096];
  DWORD length = GetEnvironmentVariableW(variable, path, 4096);
  if (length == 0 || length >= 4096) return false;
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (!touchFileNamedBy(L"CORVANE_BENCH_STARTED")) return 1;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"corvane_bench_probe";
  RegisterClassExW(&windowClass);
  HWND window =
      CreateWindowExW(0, windowClass.lpszClassName, L"probe", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                      CW_USEDEFAULT, 1360, 860, nullptr, nullptr, instance, nullptr);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  bool marked = touchFileNamedBy(L"CORVANE_BENCH_WINDOW");
  DestroyWindow(window);
  CoUninitialize();
  return marked ? 0 : 1;
}

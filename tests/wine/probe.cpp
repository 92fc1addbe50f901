// A Win32 probe run under Wine beside Corvane.exe: it starts the program
// with a chosen APPDATA and standard error, reads what a user would see of
// its windows, clicks and closes them, and reports each step as one JSON
// line on standard output.
//
//   probe.exe --exe PATH [--appdata PATH] [--stderr PATH] [--timeout MS] STEP...
//
// Steps: window (wait for the host window and describe it), messagebox (wait
// for a message box and describe it), ok (click its OK button), click ID (click
// its button of that id), close (post
// WM_CLOSE to the host window), resize W H and move X Y (SetWindowPos, then
// the new rectangle), activate, deactivate and deactivate-minimised
// (WM_ACTIVATE, the last with the minimised flag), waitfile PATH (until the
// file exists), makefile PATH (create it), sleep MS. The system menu as a
// user reaches it: altspace (Alt+Space typed) and titleclick (a right click
// on the title bar) open it and wait for it, key NAME types a key (up, down,
// left, right, return or a letter), clicklast clicks its last item,
// menuclosed waits until it is gone. syscommand ID sends WM_SYSCOMMAND, as
// the menu does, and returns once the window has handled it. waitfor STATE waits until the window
// is minimised, maximised, normal, moving or still (in the system's move loop or not), or at X Y
// (its outer origin), then reports its state and rectangle. After the steps the probe waits for the
// program to end and reports its exit status; one that does not end in time is killed and reported
// as timed out.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "tests/wine/probe_text.h"

namespace {

struct options {
  std::wstring Exe;
  std::wstring AppData;
  std::wstring StandardError;
  DWORD TimeoutMs = 20000;
  std::vector<std::wstring> Steps;
};

struct windowSearch {
  DWORD ProcessId;
  std::wstring Class;
  HWND Found;
};

BOOL CALLBACK matchTopLevel(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<windowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->ProcessId && IsWindowVisible(window) && className(window) == search->Class) {
    search->Found = window;
    return FALSE;
  }
  return TRUE;
}

// Asks holds() every 20 ms until it is true; once the time is up or, where a
// process is given, once it has ended, its last answer.
template <typename condition>
bool pollUntil(condition holds, HANDLE process, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!holds()) {
    bool ended = process != nullptr && WaitForSingleObject(process, 20) == WAIT_OBJECT_0;
    if (process == nullptr) Sleep(20);
    if (ended || GetTickCount() - start >= timeoutMs) return holds();
  }
  return true;
}

HWND findWindow(DWORD processId, const std::wstring& windowClass) {
  windowSearch search{processId, windowClass, nullptr};
  EnumWindows(matchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

HWND waitForWindow(DWORD processId, const std::wstring& windowClass, HANDLE process,
                   DWORD timeoutMs) {
  HWND found = nullptr;
  pollUntil([&] { return (found = findWindow(processId, windowClass)) != nullptr; }, process,
            timeoutMs);
  return found;
}

std::string rectJson(const RECT& r) {
  char text[128];
  std::snprintf(text, sizeof text, "\"left\":%ld,\"top\":%ld,\"width\":%ld,\"height\":%ld", r.left,
                r.top, r.right - r.left, r.bottom - r.top);
  return text;
}

std::string describeWindow(HWND window) {
  RECT outer{};
  GetWindowRect(window, &outer);
  // Pre-filled, so a window procedure that writes nothing shows as -1.
  MINMAXINFO sizes{};
  sizes.ptMinTrackSize = {-1, -1};
  sizes.ptMaxTrackSize = {-1, -1};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&sizes),
                      SMTO_ABORTIFHUNG, 2000, &ignored);
  // The class icons are not readable from another process; the small one
  // comes back through WM_GETICON, since the window itself sets none.
  DWORD_PTR smallIcon = 0;
  SendMessageTimeoutW(window, WM_GETICON, ICON_SMALL2, 0, SMTO_ABORTIFHUNG, 2000, &smallIcon);
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
  char numbers[512];
  std::snprintf(numbers, sizeof numbers,
                "\"style\":%lu,\"exStyle\":%lu,\"classStyle\":%lu,\"smallIcon\":%s,"
                "\"minTrack\":[%ld,%ld],\"maxTrack\":[%ld,%ld],"
                "\"active\":%s,\"owner\":%s",
                static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_EXSTYLE)),
                static_cast<unsigned long>(GetClassLongPtrW(window, GCL_STYLE)),
                smallIcon != 0 ? "true" : "false", sizes.ptMinTrackSize.x, sizes.ptMinTrackSize.y,
                sizes.ptMaxTrackSize.x, sizes.ptMaxTrackSize.y,
                thread.hwndActive == window ? "true" : "false",
                GetWindow(window, GW_OWNER) != nullptr ? "true" : "false");
  return "\"class\":" + jsonString(className(window)) +
         ",\"title\":" + jsonString(windowText(window)) + "," + rectJson(outer) + "," + numbers;
}

// ---------------------------------------------------------------- message box

// Runs draw on a 32-bit top-down bitmap compatible with the screen, then
// returns its pixels, BGRA rows from the top.
template <class Draw>
std::vector<DWORD> bitmapPixels(int width, int height, Draw draw) {
  std::vector<DWORD> pixels(static_cast<std::size_t>(width) * height);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  draw(screen, memory, static_cast<DWORD*>(bits));
  GdiFlush();
  std::copy_n(static_cast<DWORD*>(bits), pixels.size(), pixels.begin());
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// The screen pixels of a rectangle.
std::vector<DWORD> screenPixels(const RECT& r) {
  int width = r.right - r.left, height = r.bottom - r.top;
  return bitmapPixels(width, height, [&](HDC screen, HDC memory, DWORD*) {
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  });
}

// A system icon drawn over a plain background, like the box's icon control.
std::vector<DWORD> drawnIcon(LPCWSTR id, int width, int height, DWORD background) {
  return bitmapPixels(width, height, [&](HDC, HDC memory, DWORD* bits) {
    std::fill_n(bits, static_cast<std::size_t>(width) * height, background);
    DrawIconEx(memory, 0, 0, LoadIconW(nullptr, id), 0, 0, 0, nullptr, DI_NORMAL);
  });
}

int channelDistance(DWORD a, DWORD b) {
  int largest = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    largest = std::max(largest, d < 0 ? -d : d);
  }
  return largest;
}

// Which system icon the box shows: the one whose drawing differs from the
// screen in the fewest pixels.
std::string iconShown(HWND iconControl) {
  RECT r{};
  GetWindowRect(iconControl, &r);
  if (r.right <= r.left || r.bottom <= r.top) return "none";
  std::vector<DWORD> shown = screenPixels(r);
  int width = r.right - r.left, height = r.bottom - r.top;
  struct candidate {
    const char* Name;
    LPCWSTR Id;
  };
  const candidate candidates[] = {{"information", IDI_INFORMATION},
                                  {"question", IDI_QUESTION},
                                  {"warning", IDI_WARNING},
                                  {"error", IDI_ERROR}};
  std::string best = "unknown";
  std::size_t fewest = shown.size() / 10 + 1;  // more than a tenth differing: no match
  for (const candidate& c : candidates) {
    std::vector<DWORD> drawn = drawnIcon(c.Id, width, height, shown[0]);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (channelDistance(shown[i], drawn[i]) > 24) ++differing;
    if (differing < fewest) {
      fewest = differing;
      best = c.Name;
    }
  }
  return best;
}

struct boxParts {
  std::vector<HWND> Buttons;
  std::vector<HWND> Texts;
  HWND Icon = nullptr;
};

BOOL CALLBACK collectPart(HWND child, LPARAM parameter) {
  auto* parts = reinterpret_cast<boxParts*>(parameter);
  if (!IsWindowVisible(child)) return TRUE;
  std::wstring kind = className(child);
  LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
  if (_wcsicmp(kind.c_str(), L"Button") == 0) {
    parts->Buttons.push_back(child);
  } else if (_wcsicmp(kind.c_str(), L"Static") == 0) {
    if ((style & SS_TYPEMASK) == SS_ICON)
      parts->Icon = child;
    else
      parts->Texts.push_back(child);
  }
  return TRUE;
}

boxParts partsOf(HWND box) {
  boxParts parts;
  EnumChildWindows(box, collectPart, reinterpret_cast<LPARAM>(&parts));
  return parts;
}

std::string describeMessageBox(HWND box, HWND hostWindow) {
  boxParts parts = partsOf(box);
  std::wstring text;
  for (HWND part : parts.Texts) text += windowText(part);
  std::string buttons = "[";
  for (HWND button : parts.Buttons) {
    if (buttons.size() > 1) buttons += ",";
    buttons += "{\"id\":" + std::to_string(GetDlgCtrlID(button)) +
               ",\"text\":" + jsonString(windowText(button)) + "}";
  }
  buttons += "]";
  HWND owner = GetWindow(box, GW_OWNER);
  std::string icon = parts.Icon == nullptr ? "none" : iconShown(parts.Icon);
  return "\"caption\":" + jsonString(windowText(box)) + ",\"text\":" + jsonString(text) +
         ",\"buttons\":" + buttons + ",\"icon\":\"" + icon +
         "\",\"owned\":" + (owner != nullptr ? "true" : "false") +
         ",\"ownedByHostWindow\":" + (owner != nullptr && owner == hostWindow ? "true" : "false") +
         ",\"hostWindowVisible\":" +
         (hostWindow != nullptr && IsWindowVisible(hostWindow) ? "true" : "false");
}

bool clickButton(HWND box, int id) {
  for (HWND button : partsOf(box).Buttons) {
    if (GetDlgCtrlID(button) == id) return PostMessageW(button, BM_CLICK, 0, 0) != FALSE;
  }
  return false;
}

// --------------------------------------------------------------- user input

void sendInputs(std::vector<INPUT> inputs) {
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

INPUT keyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

// Absolute coordinates span 0..65535 over the primary screen.
INPUT mouseInput(POINT at, DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return input;
}

void click(POINT at, DWORD down, DWORD up) {
  sendInputs({mouseInput(at, 0), mouseInput(at, down), mouseInput(at, up)});
}

WORD virtualKey(const std::wstring& name) {
  if (name == L"up") return VK_UP;
  if (name == L"down") return VK_DOWN;
  if (name == L"left") return VK_LEFT;
  if (name == L"right") return VK_RIGHT;
  if (name == L"return") return VK_RETURN;
  if (name.size() == 1) return LOBYTE(VkKeyScanW(name[0]));
  return 0;
}

void typeKey(WORD key) { sendInputs({keyInput(key, false), keyInput(key, true)}); }

void typeAltSpace(HWND window) {
  SetForegroundWindow(window);
  sendInputs({keyInput(VK_MENU, false), keyInput(VK_SPACE, false), keyInput(VK_SPACE, true),
              keyInput(VK_MENU, true)});
}

// The middle of the title bar, in screen coordinates.
POINT titleBarPoint(HWND window) {
  RECT outer{};
  GetWindowRect(window, &outer);
  return {(outer.left + outer.right) / 2,
          outer.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
}

// Popup menus are windows of class #32768; items stack from top to bottom.
// The menu window exists before the system has placed and shown it and
// entered its menu loop; a click or a key before that lands outside the
// menu or is lost. The owner's thread reports the loop once it runs.
bool waitUntilMenuTracks(HWND owner, HWND menu, HANDLE process, DWORD timeoutMs) {
  auto tracking = [&] {
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    bool inLoop = GetGUIThreadInfo(GetWindowThreadProcessId(owner, nullptr), &thread) &&
                  (thread.flags & GUI_INMENUMODE) != 0;
    return inLoop && IsWindowVisible(menu);
  };
  return pollUntil(tracking, process, timeoutMs);
}

void clickLastItem(HWND menu) {
  RECT r{};
  GetWindowRect(menu, &r);
  click({(r.left + r.right) / 2, r.bottom - 8}, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
}

bool waitUntilGone(DWORD processId, const std::wstring& windowClass, DWORD timeoutMs) {
  return pollUntil([&] { return findWindow(processId, windowClass) == nullptr; }, nullptr,
                   timeoutMs);
}

std::string describeState(HWND window) {
  RECT outer{};
  GetWindowRect(window, &outer);
  return std::string("\"minimised\":") + (IsIconic(window) ? "true" : "false") +
         ",\"maximised\":" + (IsZoomed(window) ? "true" : "false") + "," + rectJson(outer);
}

// minimised, maximised, normal, moving, still, or "at" with the outer rectangle's origin.
bool stateHolds(HWND window, const std::wstring& state, POINT origin) {
  if (state == L"minimised") return IsIconic(window) != FALSE;
  if (state == L"maximised") return IsZoomed(window) != FALSE;
  if (state == L"normal") return !IsIconic(window) && !IsZoomed(window);
  if (state == L"moving" || state == L"still") {  // in the system's move or size loop, or not
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
    return ((thread.flags & GUI_INMOVESIZE) != 0) == (state == L"moving");
  }
  RECT outer{};
  GetWindowRect(window, &outer);
  return outer.left == origin.x && outer.top == origin.y;
}

bool waitForState(HWND window, const std::wstring& state, POINT origin, DWORD timeoutMs) {
  return pollUntil([&] { return stateHolds(window, state, origin); }, nullptr, timeoutMs);
}

// ------------------------------------------------------------------ the run

bool parse(int argc, wchar_t** argv, options& parsed) {
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == L"--exe" && hasValue) {
      parsed.Exe = argv[++i];
    } else if (arg == L"--appdata" && hasValue) {
      parsed.AppData = argv[++i];
    } else if (arg == L"--stderr" && hasValue) {
      parsed.StandardError = argv[++i];
    } else if (arg == L"--timeout" && hasValue) {
      parsed.TimeoutMs = static_cast<DWORD>(_wtoi(argv[++i]));
    } else {
      parsed.Steps.push_back(arg);
    }
  }
  return !parsed.Exe.empty();
}

HANDLE inheritableFile(const std::wstring& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool start(const options& run, PROCESS_INFORMATION& process) {
  if (!run.AppData.empty()) SetEnvironmentVariableW(L"APPDATA", run.AppData.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE errors = INVALID_HANDLE_VALUE;
  if (!run.StandardError.empty()) {
    errors = inheritableFile(run.StandardError);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = nullptr;
    startup.hStdError = errors;
  }
  std::wstring folder = run.Exe.substr(0, run.Exe.find_last_of(L"\\/"));
  std::wstring commandLine = L"\"" + run.Exe + L"\"";
  bool started = CreateProcessW(run.Exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                nullptr, folder.c_str(), &startup, &process) != FALSE;
  if (errors != INVALID_HANDLE_VALUE) CloseHandle(errors);
  return started;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  options run;
  if (!parse(argc, argv, run)) {
    std::fputs(
        "usage: probe.exe --exe PATH [--appdata PATH] [--stderr PATH] [--timeout MS] "
        "STEP...\n",
        stderr);
    return 2;
  }
  PROCESS_INFORMATION process{};
  if (!start(run, process)) {
    report("{\"step\":\"start\",\"error\":" + std::to_string(GetLastError()) + "}");
    return 3;
  }
  HWND hostWindow = nullptr;
  HWND box = nullptr;
  HWND menu = nullptr;
  for (std::size_t i = 0; i < run.Steps.size(); ++i) {
    const std::wstring& step = run.Steps[i];
    if (step == L"window") {
      hostWindow = waitForWindow(process.dwProcessId, L"webview", process.hProcess, run.TimeoutMs);
      report(hostWindow == nullptr
                 ? "{\"step\":\"window\",\"found\":false}"
                 : "{\"step\":\"window\",\"found\":true," + describeWindow(hostWindow) + "}");
    } else if (step == L"messagebox") {
      box = waitForWindow(process.dwProcessId, L"#32770", process.hProcess, run.TimeoutMs);
      report(box == nullptr ? "{\"step\":\"messagebox\",\"found\":false}"
                            : "{\"step\":\"messagebox\",\"found\":true," +
                                  describeMessageBox(box, hostWindow) + "}");
    } else if (step == L"ok") {
      bool clicked = box != nullptr && clickButton(box, IDOK);
      report(std::string("{\"step\":\"ok\",\"clicked\":") + (clicked ? "true" : "false") + "}");
    } else if (step == L"click" && i + 1 < run.Steps.size()) {
      int id = _wtoi(run.Steps[++i].c_str());
      bool clicked = box != nullptr && clickButton(box, id);
      report(std::string("{\"step\":\"click\",\"clicked\":") + (clicked ? "true" : "false") + "}");
    } else if (step == L"close") {
      bool posted = hostWindow != nullptr && PostMessageW(hostWindow, WM_CLOSE, 0, 0);
      report(std::string("{\"step\":\"close\",\"posted\":") + (posted ? "true" : "false") + "}");
    } else if ((step == L"resize" || step == L"move") && i + 2 < run.Steps.size()) {
      int first = _wtoi(run.Steps[++i].c_str());
      int second = _wtoi(run.Steps[++i].c_str());
      UINT keep = step == L"resize" ? SWP_NOMOVE : SWP_NOSIZE;
      SetWindowPos(hostWindow, nullptr, first, second, first, second,
                   keep | SWP_NOZORDER | SWP_NOACTIVATE);
      RECT outer{};
      GetWindowRect(hostWindow, &outer);
      report("{\"step\":" + jsonString(step) + "," + rectJson(outer) + "}");
    } else if (step == L"activate" || step == L"deactivate" || step == L"deactivate-minimised") {
      // Minimising deactivates with the minimised flag in the high word.
      WPARAM state = step == L"activate"     ? WA_ACTIVE
                     : step == L"deactivate" ? WA_INACTIVE
                                             : MAKEWPARAM(WA_INACTIVE, TRUE);
      DWORD_PTR ignored = 0;
      SendMessageTimeoutW(hostWindow, WM_ACTIVATE, state, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
      report("{\"step\":" + jsonString(step) + "}");
    } else if (step == L"waitfile" && i + 1 < run.Steps.size()) {
      const std::wstring& path = run.Steps[++i];
      bool exists =
          pollUntil([&] { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; },
                    process.hProcess, run.TimeoutMs);
      report(std::string("{\"step\":\"waitfile\",\"exists\":") + (exists ? "true" : "false") + "}");
    } else if (step == L"makefile" && i + 1 < run.Steps.size()) {
      HANDLE file =
          CreateFileW(run.Steps[++i].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
      report(std::string("{\"step\":\"makefile\",\"made\":") +
             (file != INVALID_HANDLE_VALUE ? "true" : "false") + "}");
    } else if (step == L"altspace" || step == L"titleclick") {
      if (step == L"altspace") {
        typeAltSpace(hostWindow);
      } else {
        click(titleBarPoint(hostWindow), MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
      }
      menu = waitForWindow(process.dwProcessId, L"#32768", process.hProcess, run.TimeoutMs);
      if (menu != nullptr &&
          !waitUntilMenuTracks(hostWindow, menu, process.hProcess, run.TimeoutMs)) {
        menu = nullptr;
      }
      report("{\"step\":" + jsonString(step) + ",\"open\":" + (menu ? "true" : "false") + "}");
    } else if (step == L"key" && i + 1 < run.Steps.size()) {
      WORD key = virtualKey(run.Steps[++i]);
      if (key != 0) typeKey(key);
      report(std::string("{\"step\":\"key\",\"typed\":") + (key != 0 ? "true" : "false") + "}");
    } else if (step == L"clicklast") {
      if (menu != nullptr) clickLastItem(menu);
      report(std::string("{\"step\":\"clicklast\",\"clicked\":") + (menu ? "true" : "false") + "}");
    } else if (step == L"menuclosed") {
      bool gone = waitUntilGone(process.dwProcessId, L"#32768", run.TimeoutMs);
      report(std::string("{\"step\":\"menuclosed\",\"closed\":") + (gone ? "true" : "false") + "}");
    } else if (step == L"syscommand" && i + 1 < run.Steps.size()) {
      auto command = static_cast<WPARAM>(std::wcstoul(run.Steps[++i].c_str(), nullptr, 0));
      // Sent, as the menu sends it: handled by the time the next step runs.
      DWORD_PTR result = 0;
      bool sent = hostWindow != nullptr &&
                  SendMessageTimeoutW(hostWindow, WM_SYSCOMMAND, command, 0, SMTO_NORMAL,
                                      static_cast<UINT>(run.TimeoutMs), &result) != 0;
      report(std::string("{\"step\":\"syscommand\",\"sent\":") + (sent ? "true" : "false") + "}");
    } else if (step == L"waitfor" && i + 1 < run.Steps.size()) {
      const std::wstring& state = run.Steps[++i];
      POINT origin{};
      if (state == L"at" && i + 2 < run.Steps.size()) {
        origin.x = _wtoi(run.Steps[++i].c_str());
        origin.y = _wtoi(run.Steps[++i].c_str());
      }
      bool held = hostWindow != nullptr && waitForState(hostWindow, state, origin, run.TimeoutMs);
      report("{\"step\":\"waitfor\",\"state\":" + jsonString(state) +
             ",\"held\":" + (held ? "true" : "false") + "," + describeState(hostWindow) + "}");
    } else if (step == L"sleep" && i + 1 < run.Steps.size()) {
      Sleep(static_cast<DWORD>(_wtoi(run.Steps[++i].c_str())));
    } else {
      report("{\"step\":" + jsonString(step) + ",\"error\":\"unknown step\"}");
    }
  }
  reportExitAndClose(process, run.TimeoutMs);
  return 0;
}

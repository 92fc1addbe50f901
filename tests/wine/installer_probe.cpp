// Drives the installer's or uninstaller's wizard under Wine the way a user
// would: waits for texts, clicks buttons and check boxes by their text, reads
// message boxes. Reports each step as one JSON line on standard output.
//
//   installer_probe.exe --run COMMAND_LINE [--timeout MS] STEP...
//
// The command line goes to CreateProcess as it is (so /D= can hold spaces).
// Steps: wait TEXT (until a visible window of the process shows TEXT), click
// TEXT (a visible, enabled button or check box; '&' marks are ignored),
// messagebox (wait for a message box the wizard owns and describe it),
// answer TEXT (click that button of the message box), waitfile PATH (until
// the file exists), texts (every visible text of the wizard, check boxes
// with their state). After the steps the
// probe waits for the process to end and reports its exit status.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/wine/probe_text.h"

namespace {

std::wstring withoutMnemonics(std::wstring text) {
  std::wstring out;
  for (wchar_t c : text)
    if (c != L'&') out += c;
  return out;
}

// The visible top-level dialogs of the process: the wizard has no owner, a
// message box is owned by it.
std::vector<HWND> dialogs(DWORD processId, bool owned) {
  struct search {
    DWORD ProcessId;
    bool Owned;
    std::vector<HWND> Found;
  } s{processId, owned, {}};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto* s = reinterpret_cast<search*>(parameter);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == s->ProcessId && IsWindowVisible(window) && className(window) == L"#32770" &&
            (GetWindow(window, GW_OWNER) != nullptr) == s->Owned)
          s->Found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.Found;
}

// The window and its visible descendants.
std::vector<HWND> visibleTree(HWND top) {
  std::vector<HWND> found{top};
  EnumChildWindows(
      top,
      [](HWND window, LPARAM parameter) -> BOOL {
        if (IsWindowVisible(window))
          reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

bool isCheckBox(HWND window) {
  LONG_PTR kind = GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK;
  return className(window) == L"Button" && (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX);
}

// A visible window of the wizard or of its message boxes whose text is (or,
// with contains, holds) the given text.
HWND findText(DWORD processId, const std::wstring& wanted, bool contains) {
  for (bool owned : {true, false})
    for (HWND top : dialogs(processId, owned))
      for (HWND window : visibleTree(top)) {
        std::wstring text = withoutMnemonics(windowText(window));
        if (contains ? text.find(wanted) != std::wstring::npos : text == wanted) return window;
      }
  return nullptr;
}

template <class Found>
auto waitFor(HANDLE process, DWORD timeoutMs, Found found) -> decltype(found()) {
  DWORD start = GetTickCount();
  for (;;) {
    auto result = found();
    if (result || GetTickCount() - start >= timeoutMs) return result;
    if (WaitForSingleObject(process, 50) == WAIT_OBJECT_0) return found();
  }
}

std::string describeTexts(HWND top) {
  std::string items;
  for (HWND window : visibleTree(top)) {
    std::wstring text = windowText(window);
    if (text.empty() || window == top) continue;
    if (!items.empty()) items += ",";
    items += "{\"text\":" + jsonString(withoutMnemonics(text));
    if (isCheckBox(window))
      items += std::string(",\"checked\":") +
               (SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED ? "true" : "false");
    items += "}";
  }
  return "[" + items + "]";
}

std::string describeMessageBox(HWND box) {
  std::string buttons;
  for (HWND window : visibleTree(box)) {
    if (className(window) != L"Button") continue;
    if (!buttons.empty()) buttons += ",";
    buttons += jsonString(withoutMnemonics(windowText(window)));
  }
  HWND text = GetDlgItem(box, 0xFFFF);
  return "\"caption\":" + jsonString(windowText(box)) +
         ",\"text\":" + jsonString(text != nullptr ? windowText(text) : L"") + ",\"buttons\":[" +
         buttons + "]";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring commandLine;
  DWORD timeoutMs = 30000;
  std::vector<std::wstring> steps;
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    if (arg == L"--run" && i + 1 < argc) {
      commandLine = argv[++i];
    } else if (arg == L"--timeout" && i + 1 < argc) {
      timeoutMs = static_cast<DWORD>(_wtoi(argv[++i]));
    } else {
      steps.push_back(arg);
    }
  }
  if (commandLine.empty()) {
    std::fputs("usage: installer_probe.exe --run COMMAND_LINE [--timeout MS] STEP...\n", stderr);
    return 2;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    report("{\"step\":\"start\",\"error\":" + std::to_string(GetLastError()) + "}");
    return 3;
  }
  DWORD id = process.dwProcessId;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::wstring& step = steps[i];
    bool hasText = i + 1 < steps.size();
    if (step == L"wait" && hasText) {
      const std::wstring& text = steps[++i];
      HWND found = waitFor(process.hProcess, timeoutMs, [&] { return findText(id, text, true); });
      report("{\"step\":\"wait\",\"text\":" + jsonString(text) +
             ",\"found\":" + (found ? "true" : "false") + "}");
    } else if ((step == L"click" || step == L"answer") && hasText) {
      const std::wstring& text = steps[++i];
      HWND button = waitFor(process.hProcess, timeoutMs, [&]() -> HWND {
        HWND found = findText(id, text, false);
        return found != nullptr && className(found) == L"Button" && IsWindowEnabled(found)
                   ? found
                   : nullptr;
      });
      bool clicked = button != nullptr && PostMessageW(button, BM_CLICK, 0, 0);
      report("{\"step\":" + jsonString(step) + ",\"text\":" + jsonString(text) +
             ",\"clicked\":" + (clicked ? "true" : "false") + "}");
    } else if (step == L"messagebox") {
      HWND box = waitFor(process.hProcess, timeoutMs, [&]() -> HWND {
        std::vector<HWND> boxes = dialogs(id, true);
        return boxes.empty() ? nullptr : boxes.front();
      });
      report(box == nullptr
                 ? "{\"step\":\"messagebox\",\"found\":false}"
                 : "{\"step\":\"messagebox\",\"found\":true," + describeMessageBox(box) + "}");
    } else if (step == L"waitfile" && hasText) {
      const std::wstring& path = steps[++i];
      bool exists = waitFor(process.hProcess, timeoutMs, [&] {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
      });
      report(std::string("{\"step\":\"waitfile\",\"found\":") + (exists ? "true" : "false") + "}");
    } else if (step == L"texts") {
      std::vector<HWND> wizard = dialogs(id, false);
      report("{\"step\":\"texts\",\"texts\":" +
             (wizard.empty() ? std::string("[]") : describeTexts(wizard.front())) + "}");
    } else {
      report("{\"step\":" + jsonString(step) + ",\"error\":\"unknown step\"}");
    }
  }
  reportExitAndClose(process, timeoutMs);
  return 0;
}

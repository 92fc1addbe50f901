// The host's top-level window: its class, its procedure and its system menu.
// The window finds its host through the pointer stored on it
// (GWLP_USERDATA), and keeps its own created size in its extra bytes.
#include <windows.h>

#include <string>

#include "base/log.h"
#include "bridge/bridge.h"
#include "platform/wide_text.h"
#include "shell/webview2/rules.h"
#include "shell/webview2/texts.h"
#include "shell/webview2/windows_host.h"

namespace {

constexpr const wchar_t* windowClassName = L"webview";
// Our own system command: below the system's 0xF000 range, low four bits
// zero, since Windows uses those bits of WM_SYSCOMMAND internally.
constexpr UINT changeServerCommand = 0x0010;

// The window's extra bytes: the outer size it was created with.
constexpr int createdWidthSlot = 0;
constexpr int createdHeightSlot = sizeof(LONG_PTR);
constexpr int windowExtraBytes = 2 * sizeof(LONG_PTR);

windowsHost* hostOfWindow(HWND window) {
  return reinterpret_cast<windowsHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Windows shrinks a resizable window to the screen's maximum tracking size,
// during creation and on every resize; the window keeps its created size
// even on a smaller screen.
void keepCreatedSizeTrackable(HWND window, MINMAXINFO& sizes) {
  auto width = static_cast<LONG>(GetWindowLongPtrW(window, createdWidthSlot));
  auto height = static_cast<LONG>(GetWindowLongPtrW(window, createdHeightSlot));
  if (sizes.ptMaxTrackSize.x < width) sizes.ptMaxTrackSize.x = width;
  if (sizes.ptMaxTrackSize.y < height) sizes.ptMaxTrackSize.y = height;
}

bool isOurWindow(HWND window) {
  wchar_t name[16];
  int length = GetClassNameW(window, name, sizeof name / sizeof name[0]);
  return length > 0 && lstrcmpiW(name, windowClassName) == 0;  // class names ignore case
}

// The first size limit is asked for before the window's first creation
// message, WM_NCCREATE, so the size has to be on the window before that:
// the thread's CBT hook sees the window before any message reaches it.
LRESULT CALLBACK noteCreatedSize(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    auto window = reinterpret_cast<HWND>(wParam);
    const CREATESTRUCTW& created = *reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
    if (isOurWindow(window)) {
      SetWindowLongPtrW(window, createdWidthSlot, created.cx);
      SetWindowLongPtrW(window, createdHeightSlot, created.cy);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The way back to the setup page that needs no help from the page.
void appendChangeServerItem(HWND window) {
  HMENU menu = GetSystemMenu(window, FALSE);
  if (menu == nullptr) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  std::wstring item = toWide(texts::changeServerItem).value_or(std::wstring());
  AppendMenuW(menu, MF_STRING, changeServerCommand, item.c_str());
}

bool isChangeServerCommand(WPARAM command) { return (command & 0xFFF0) == changeServerCommand; }

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  windowsHost* owner = hostOfWindow(window);
  if (message == WM_GETMINMAXINFO) {
    auto& sizes = *reinterpret_cast<MINMAXINFO*>(lParam);
    keepCreatedSizeTrackable(window, sizes);
    if (owner != nullptr) owner->reportTrackingSizes(sizes);
    return 0;
  }
  if (owner == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_MOVE:
    case WM_MOVING:
      owner->notifyMoved();
      return 0;
    case WM_SIZE:
      owner->sizeChanged(wParam);
      return 0;
    case WM_ACTIVATE:
      // The low word is the state; the high word says whether the window is
      // minimised. The default handling would put the focus on the frame.
      owner->activationChanged(LOWORD(wParam) != WA_INACTIVE);
      return 0;
    case WM_EXITSIZEMOVE:
    case WM_EXITMENULOOP:
      // The system's modal loop took the queue's thread message and dropped it.
      owner->wakeAgainIfQueued();
      return 0;
    case WM_CLOSE:
      // The page is asked first; it may have work to lose.
      owner->closeRequested();
      return 0;
    case WM_TIMER:
      if (wParam != closeAnswerTimer) return DefWindowProcW(window, message, wParam, lParam);
      owner->closeUnanswered();
      return 0;
    case restartBrowserMessage:
      owner->restartBrowser();
      return 0;
    case restartFailedMessage:
      owner->stopRestarting(owner->Failures.Failure);
      return 0;
    case pageProcessMessage:
      owner->pageProcessFailed(static_cast<webview2::COREWEBVIEW2_PROCESS_FAILED_KIND>(wParam));
      return 0;
    case closeAnswerMessage:
      owner->takeCloseAnswer();
      return 0;
    case WM_DESTROY:
      // While the window still exists, the browser's parent.
      owner->closeBrowser();
      PostQuitMessage(0);
      return 0;
    case WM_SYSCOMMAND:
      if (!isChangeServerCommand(wParam)) return DefWindowProcW(window, message, wParam, lParam);
      queueChangeServer(*owner->Bridge);
      return 0;
    case WM_NCLBUTTONDOWN:
      SetFocus(window);
      return DefWindowProcW(window, message, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

HMODULE ownModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(0, nullptr, &module);
  return module;
}

void registerWindowClass(HMODULE module) {
  HICON icon = static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = 0;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.cbWndExtra = windowExtraBytes;
  windowClass.hInstance = module;
  windowClass.hIcon = icon;
  windowClass.hIconSm = icon;
  windowClass.lpszClassName = windowClassName;
  RegisterClassExW(&windowClass);  // a second registration fails harmlessly
}

}  // namespace

void openWindow(windowsHost& owner, const hostSettings& settings) {
  HMODULE module = ownModule();
  registerWindowClass(module);

  int x = centredOrigin(GetSystemMetrics(SM_CXSCREEN), settings.Width);
  int y = centredOrigin(GetSystemMetrics(SM_CYSCREEN), settings.Height);
  std::wstring title = toWide(settings.Title).value_or(std::wstring());
  // Only for this thread, and only while the window is created.
  HHOOK hook = SetWindowsHookExW(WH_CBT, noteCreatedSize, nullptr, GetCurrentThreadId());
  if (hook == nullptr)
    logLine("Warning: the window may be made smaller than asked: SetWindowsHookExW failed: E=" +
            std::to_string(GetLastError()));
  owner.Window =
      CreateWindowExW(0, windowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, x, y, settings.Width,
                      settings.Height, nullptr, nullptr, module, nullptr);
  if (hook != nullptr) UnhookWindowsHookEx(hook);
  SetWindowLongPtrW(owner.Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&owner));
  if (settings.OffersChangeServer) appendChangeServerItem(owner.Window);
  ShowWindow(owner.Window, SW_SHOW);
  UpdateWindow(owner.Window);
  SetFocus(owner.Window);
}

void detachWindow(const windowsHost& owner) {
  // The handle of a window already destroyed may name another one by now.
  if (hostOfWindow(owner.Window) == &owner) SetWindowLongPtrW(owner.Window, GWLP_USERDATA, 0);
}

// Deactivation does nothing, minimised or not; during start-up it also keeps
// the page from taking the focus from the window the user switched to.
void windowsHost::activationChanged(bool active) {
  if (!active) {
    FocusOnReady = false;
    return;
  }
  focusPage();
}

void windowsHost::reportTrackingSizes(MINMAXINFO& sizes) const {
  if (MinWidth > 0 && MinHeight > 0) {
    sizes.ptMinTrackSize.x = MinWidth;
    sizes.ptMinTrackSize.y = MinHeight;
  }
}

// Minimised, the browser is told to stop rendering; restored or maximised,
// to go on. The bounds follow the client area as always.
void windowsHost::sizeChanged(WPARAM kind) {
  bool minimised = kind == SIZE_MINIMIZED;
  if (minimised != Minimised) {
    Minimised = minimised;
    showBrowser(!minimised);
  }
  fitBrowser();
}

void windowsHost::setSize(int width, int height, sizeHint hint) {
  // The shell only ever sets the minimum.
  if (hint != sizeHint::minimum) return;
  LONG_PTR style = GetWindowLongPtrW(Window, GWL_STYLE);
  SetWindowLongPtrW(Window, GWL_STYLE, style | WS_THICKFRAME | WS_MAXIMIZEBOX);
  MinWidth = width;
  MinHeight = height;
}

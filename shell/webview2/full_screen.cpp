// A page's element in full screen (a video, a presentation) takes the whole
// monitor: the window loses its frame and covers the monitor it is on, and
// gets its frame and its earlier placement back when the element leaves.
#include <windows.h>

#include "shell/webview2/windows_host.h"

using namespace webview2;

HRESULT windowsHost::subscribeToFullScreen() {
  return FullScreen.Subscription.start(Browser.WebView.get(), makeFullScreenHandler(this));
}

void windowsHost::fullScreenChanged() {
  ICoreWebView2* view = usableView();
  if (view == nullptr) return;
  BOOL contains = FALSE;
  if (FAILED(view->lpVtbl->get_ContainsFullScreenElement(view, &contains))) return;
  if (!contains) return leaveFullScreen();
  if (FullScreen.On) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  FullScreen.Placement.length = sizeof FullScreen.Placement;
  if (!GetWindowPlacement(Window, &FullScreen.Placement)) return;
  FullScreen.Style = GetWindowLongPtrW(Window, GWL_STYLE);
  FullScreen.On = true;
  SetWindowLongPtrW(Window, GWL_STYLE, FullScreen.Style & ~WS_OVERLAPPEDWINDOW);
  const RECT& r = monitor.rcMonitor;
  SetWindowPos(Window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
}

void windowsHost::leaveFullScreen() {
  if (!FullScreen.On) return;
  FullScreen.On = false;
  SetWindowLongPtrW(Window, GWL_STYLE, FullScreen.Style);
  SetWindowPlacement(Window, &FullScreen.Placement);
  SetWindowPos(Window, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

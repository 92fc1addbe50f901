// When a process of the browser fails. The browser process's exit closes
// the browser: a new one is made on the same profile with the same scripts
// and shows the same page, unless it keeps exiting. The page's process
// exiting brings the page back once, then asks; a page that stops
// responding is waited for a while, then the user is asked. The rest the
// runtime recovers by itself: logged only.
#include <windows.h>

#include <string>

#include "base/log.h"
#include "shell/webview2/texts.h"
#include "shell/webview2/windows_host.h"

using namespace webview2;

namespace {

constexpr unsigned long long minuteMs = 60000;
// Exits within a minute after which no new browser is made.
constexpr int browserExitsTolerated = 3;

const char* kindName(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return "the browser process";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      return "the page's process";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED:
      return "a frame's process";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED:
      return "a utility process";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED:
      return "the sandbox helper process";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED:
      return "the GPU process";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED:
      return "a plug-in process";
    default:
      return "a process of the browser";
  }
}

}  // namespace

HRESULT windowsHost::subscribeToProcessFailures() {
  return Failures.Subscription.start(Browser.WebView.get(), makeProcessFailedHandler(this));
}

// What follows runs from the window's own messages, after this handler has
// returned: the objects whose event this is are let go there, and a
// question may be asked there.
void windowsHost::processFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      logLine("The browser process exited");
      Browser.Exited = true;
      PostMessageW(Window, restartBrowserMessage, 0, 0);
      return;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      logLine("The page's process exited");
      PostMessageW(Window, pageProcessMessage, static_cast<WPARAM>(kind), 0);
      return;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      PostMessageW(Window, pageProcessMessage, static_cast<WPARAM>(kind), 0);
      return;
    default:
      logLine(std::string("Recovered by the browser: ") + kindName(kind) + " exited");
      return;
  }
}

// The dead browser's objects go (its handlers first); a new environment and
// controller are asked for on the same profile folder.
void windowsHost::restartBrowser() {
  if (Failures.GaveUp || Failures.Starting) return;
  leaveFullScreen();  // the element went with the page
  closeBrowser();
  int exits = Failures.BrowserExits.add(GetTickCount64(), minuteMs);
  if (exits >= browserExitsTolerated) {
    stopRestarting("The browser process exited " + std::to_string(exits) +
                   " times within a minute; it is not started again");
    return;
  }
  logLine("Starting the browser again");
  Failures.Starting = true;
  if (!startBrowser()) stopRestarting("The browser could not be started again");
}

// A new browser failed while it was being made: given up from the window's
// own message, not inside the runtime's callback.
void windowsHost::restartFailed(const std::string& logged) {
  Failures.Failure = logged;
  PostMessageW(Window, restartFailedMessage, 0, 0);
}

// The window stays, empty, until the user closes it; the box says why.
void windowsHost::stopRestarting(const std::string& logged) {
  logLine(logged);
  Failures.GaveUp = true;
  Failures.Starting = false;
  closeBrowser();
  tellOwned(Window, texts::browserGaveUp(logged));
}

void windowsHost::pageProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  ICoreWebView2* view = usableView();
  if (view == nullptr || Failures.Asking) return;
  ULONGLONG now = GetTickCount64();
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
    if (!Failures.Unresponsive.reported(now)) return;
    logLine("The page is not responding");
    Failures.Asking = true;
    bool wait = askChoice(Window, texts::pageNotResponding, texts::waitButton, texts::reloadButton);
    Failures.Asking = false;
    if (wait) {
      Failures.Unresponsive.waited(GetTickCount64());
      return;
    }
    Failures.Unresponsive.clear();
  } else if (Failures.PageExits.add(now, minuteMs) > 1) {
    // Once more within a minute: reloading again could loop.
    Failures.Asking = true;
    bool reload =
        askChoice(Window, texts::pageStoppedAgain, texts::reloadButton, texts::closeButton);
    Failures.Asking = false;
    if (!reload) return closeNow();
  }
  view = usableView();
  if (view == nullptr) return;
  // Page text has no address to load again: it is shown again instead.
  if (Page && Page->IsText) return openPage();
  view->lpVtbl->Reload(view);
}

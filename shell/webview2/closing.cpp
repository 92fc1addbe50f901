// A close of the window asks the page first. The runtime has no way to ask
// a page whether it may close (closing the controller skips beforeunload),
// so the host dispatches a beforeunload event of its own in the top-level
// document and reads whether a handler asked to stay; only then does it
// show its leave question. A page that does not answer within five seconds
// (hung, or gone) is closed as before. See docs/webview2-declarations.md.
#include <windows.h>

#include <cwchar>
#include <string>

#include "pages/webview2/page_resources.h"
#include "platform/wide_text.h"
#include "shell/webview2/texts.h"
#include "shell/webview2/windows_host.h"

using namespace webview2;

namespace {

constexpr UINT answerWaitMs = 5000;

}  // namespace

HRESULT windowsHost::subscribeToCloseRequests() {
  return Closing.Subscription.start(Browser.WebView.get(), makeWindowCloseHandler(this));
}

// The close box, Alt+F4, the system menu, the window manager and the page's
// own window.close() all come here.
void windowsHost::closeRequested() {
  if (Closing.State != closeState::open) return;  // already asked
  ICoreWebView2* view = usableView();
  if (view == nullptr) return closeNow();  // no page, nothing to lose
  Closing.State = closeState::asking;
  Closing.Answer = makeCloseAnswerHandler(this, ++Closing.Ask);
  // A beforeunload event of the host's own (pages/webview2/close_ask.js);
  // its value says whether to ask.
  std::wstring askScript = toWide(closeAskScript()).value_or(std::wstring());
  if (FAILED(view->lpVtbl->ExecuteScript(view, askScript.c_str(), Closing.Answer.get())))
    return closeNow();
  SetTimer(Window, closeAnswerTimer, answerWaitMs, nullptr);
}

// window.close() of the top-level page: the same close as the user's.
void windowsHost::pageAskedToClose() { PostMessageW(Window, WM_CLOSE, 0, 0); }

void windowsHost::closeAnswered(unsigned ask, HRESULT result, const wchar_t* resultAsJson) {
  if (ask != Closing.Ask || Closing.State != closeState::asking) return;  // a late answer
  KillTimer(Window, closeAnswerTimer);
  bool hasWork =
      SUCCEEDED(result) && resultAsJson != nullptr && std::wcscmp(resultAsJson, L"true") == 0;
  Closing.State = hasWork ? closeState::question : closeState::agreed;
  // Taken from the window's own message, not inside the runtime's callback:
  // closing the browser or a modal question must not run inside it.
  PostMessageW(Window, closeAnswerMessage, 0, 0);
}

void windowsHost::takeCloseAnswer() {
  if (Closing.State == closeState::agreed) return closeNow();
  if (Closing.State != closeState::question) return;
  bool stay = askChoice(Window, texts::leavePageBox(), texts::stayButton, texts::leaveButton);
  if (Closing.State != closeState::question) return;  // the window went meanwhile
  if (!stay) return closeNow();
  Closing.State = closeState::open;
  Closing.Answer.reset();
}

// Silence counts as agreement: a hung or dead page must not keep the window.
void windowsHost::closeUnanswered() {
  KillTimer(Window, closeAnswerTimer);
  if (Closing.State == closeState::asking) closeNow();
}

void windowsHost::closeNow() {
  Closing.State = closeState::closing;
  KillTimer(Window, closeAnswerTimer);
  DestroyWindow(Window);
}

// The double's script language: what the page and the user do, read from
// CORVANE_DOUBLE_SCRIPT once the controller is made, one directive per line:
//   message TEXT     a string web message
//   nonstring JSON   a web message that is not a string
//   source URL       the sender of the messages that follow
//   pagecall METHOD PARAMS  what the binding script sends from
//                    the current document: the next call
//                    number, and the key a page shown as
//                    text sets for itself, if it sets one
//   permission KIND  a permission request
//   certerror URL    the runtime could not verify the
//                    certificate of the server at URL
//   leave URL        the page sends the window to URL: the
//                    navigation starts (NavigationStarting)
//   arrive           the document of that navigation comes
//                    (ContentLoading, NavigationCompleted)
//   swallow          a nested loop that takes every waiting
//                    message, as the system's modal loops do
//   sizemove         the same between WM_ENTERSIZEMOVE and
//                    WM_EXITSIZEMOVE, as a drag of the window
//   menuloop         the same between WM_ENTERMENULOOP and
//                    WM_EXITMENULOOP, as an open menu
//   ready            create the file CORVANE_DOUBLE_READY
//   systemmenu       record the parent window's system menu,
//                    then the one a plain window gets
//   close            WM_CLOSE to the parent window
//   processfailed KIND  ProcessFailed with KIND browser, render,
//                    unresponsive, gpu or frame; after browser,
//                    every object of that browser fails its
//                    calls with ERROR_INVALID_STATE (releases
//                    and handler removals excepted) and a new
//                    environment and controller can be made
//   beforeunload stay|leave  the page has unsaved work from now
//                    on, and the user answers the program's
//                    leave question so
//   answered         the steps after it wait until a leave
//                    question has been answered
//   shown            the steps after it wait until the next
//                    document starts (Navigate, NavigateToString,
//                    Reload)
//   hang             the page's scripts never finish from now on
//   windowclose      the page calls window.close()
//   fullscreen on|off  an element enters or leaves full screen
//   minimise         the window is minimised, as by the user
//   restore          the window is restored, as by the user
//   windowrect       records the window's outer rectangle and
//                    whether it has a caption
//   pause MS         the next step comes MS later
// A line starting with "+" runs in the same step as the
// one before it; each step is posted once the one
// before it has run.
#include <windows.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/wine/webview2_double.h"
#include "tests/wine/webview2_double_auditor.h"

namespace webview2Double {

namespace {

// ------------------------------------------------- the user's leave answer

// The leave question is a message box of the program's, owned by its
// window; the double answers it as "beforeunload" said, once it is up.
std::string answerDue;
int answersGiven = 0;
int answersAwaited = 0;
std::shared_ptr<std::deque<std::vector<std::string>>> stepsAwaitingAnswer;

void runSteps(std::shared_ptr<std::deque<std::vector<std::string>>> steps);

BOOL CALLBACK matchOwnedBox(HWND window, LPARAM found) {
  wchar_t name[16] = L"";
  GetClassNameW(window, name, 16);
  if (std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

BOOL CALLBACK collectChild(HWND child, LPARAM found) {
  reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
  return TRUE;
}

std::string windowText(HWND window) {
  wchar_t text[1024] = L"";
  GetWindowTextW(window, text, 1024);
  return utf8(text);
}

void CALLBACK answerWhenAsked(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), matchOwnedBox, reinterpret_cast<LPARAM>(&box));
  if (box == nullptr) return;
  KillTimer(nullptr, timer);
  std::vector<HWND> children;
  EnumChildWindows(box, collectChild, reinterpret_cast<LPARAM>(&children));
  std::string text;
  std::vector<HWND> buttons;
  for (HWND child : children) {
    wchar_t kind[16] = L"";
    GetClassNameW(child, kind, 16);
    if (_wcsicmp(kind, L"Button") == 0) {
      buttons.push_back(child);
    } else if (_wcsicmp(kind, L"Static") == 0) {
      text += windowText(child);
    }
  }
  std::string first = buttons.size() > 0 ? windowText(buttons[0]) : std::string();
  std::string second = buttons.size() > 1 ? windowText(buttons[1]) : std::string();
  record({"leaveQuestion", windowText(box), text, first, second,
          GetWindow(box, GW_OWNER) == parentWindow ? "owned" : "not owned"});
  const char* wanted = answerDue == "stay" ? "Stay" : "Leave";
  for (HWND button : buttons) {
    if (windowText(button).find(wanted) == std::string::npos) continue;
    record({"leaveAnswered", answerDue});
    PostMessageW(button, BM_CLICK, 0, 0);
  }
  ++answersGiven;
  if (stepsAwaitingAnswer) {
    ++answersAwaited;
    runSteps(std::move(stepsAwaitingAnswer));
  }
}

std::shared_ptr<std::deque<std::vector<std::string>>> stepsPaused;

// "shown": the steps after it wait until a document starts.
std::shared_ptr<std::deque<std::vector<std::string>>> stepsAwaitingPage;

void CALLBACK endPause(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (stepsPaused) runSteps(std::move(stepsPaused));
}

// Takes every message that was waiting when it began, as the system's move,
// size and menu loops do: thread messages found there reach no window and
// are lost.
void swallowWaitingMessages() {
  record({"swallow"});
  PostMessageW(workWindow, markMessage, 0, 0);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd == workWindow && message.message == markMessage) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  PostQuitMessage(static_cast<int>(message.wParam));  // for the loop outside
}

void modalLoop(UINT enter, UINT exit) {
  SendMessageW(parentWindow, enter, 0, 0);
  swallowWaitingMessages();
  SendMessageW(parentWindow, exit, 0, 0);
}

// One record per item: whose menu, position, command id, kind and text.
void recordMenu(const char* whose, HMENU menu) {
  int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    wchar_t text[256] = L"";
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    item.dwTypeData = text;
    item.cch = 256;
    GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &item);
    record({"menuItem", whose, number(position), number(item.wID),
            (item.fType & MFT_SEPARATOR) != 0 ? "separator" : "string", utf8(text)});
  }
}

void recordSystemMenus() {
  recordMenu("window", GetSystemMenu(parentWindow, FALSE));
  HWND plain = CreateWindowExW(0, L"Static", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, nullptr, nullptr);
  recordMenu("plain", GetSystemMenu(plain, FALSE));
  DestroyWindow(plain);
}

// Events the page raises that carry no arguments of their own.
template <class Handler>
void raisePageEvent(Handler* handler, const char* name) {
  if (handler == nullptr) {
    record({"undeliverable", name});
    return;
  }
  deliver(handler, name, theWebView, static_cast<IUnknown*>(nullptr));
}

void recordWindowRect() {
  RECT outer{};
  GetWindowRect(parentWindow, &outer);
  bool caption = (GetWindowLongPtrW(parentWindow, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
  record({"windowrect", rectText(outer), caption ? "caption" : "nocaption"});
}

// The key the current page text gives window._rpc.page, as its script
// would; empty when it sets none.
std::string pageKeyOfDocument() {
  const std::string start = "var key = \"";
  std::size_t at = documentText.find(start);
  if (at == std::string::npos) return std::string();
  at += start.size();
  std::size_t end = documentText.find('"', at);
  return end == std::string::npos ? std::string() : documentText.substr(at, end - at);
}

// {"id":N,"method":M,"params":P} and, from a page with a key, "page":K, as
// JSON.stringify writes the binding script's object.
std::string pageCallMessage(const std::string& rest) {
  std::size_t space = rest.find(' ');
  std::string method = rest.substr(0, space);
  std::string params = space == std::string::npos ? "[]" : rest.substr(space + 1);
  std::string message = "{\"id\":" + std::to_string(++documentCalls) + ",\"method\":\"" + method +
                        "\",\"params\":" + params;
  std::string key = pageKeyOfDocument();
  if (!key.empty()) message += ",\"page\":\"" + key + "\"";
  return message + "}";
}

void runScriptLine(const std::string& line) {
  std::size_t space = line.find(' ');
  std::string verb = line.substr(0, space);
  std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
  if (verb == "message") {
    deliverMessage(rest, true);
  } else if (verb == "nonstring") {
    deliverMessage(rest, false);
  } else if (verb == "source") {
    senderOverride = rest;
  } else if (verb == "pagecall") {
    deliverMessage(pageCallMessage(rest), true);
  } else if (verb == "leave") {
    leavingFor = rest;
    navigationStarts(++lastNavigation);
  } else if (verb == "arrive" && leavingFor) {
    documentSource = *leavingFor;
    documentText.clear();
    documentCalls = 0;
    leavingFor.reset();
    contentLoads(lastNavigation);
    navigationCompletes(lastNavigation);
  } else if (verb == "certerror") {
    reportCertificateError(rest);
  } else if (verb == "permission") {
    requestPermission(rest);
  } else if (verb == "swallow") {
    swallowWaitingMessages();
  } else if (verb == "systemmenu") {
    recordSystemMenus();
  } else if (verb == "sizemove") {
    record({"sizemove"});
    modalLoop(WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE);
  } else if (verb == "menuloop") {
    record({"menuloop"});
    modalLoop(WM_ENTERMENULOOP, WM_EXITMENULOOP);
  } else if (verb == "ready") {
    // Start-up is over once the loop runs this; the probe waits for the file.
    record({"ready"});
    HANDLE file = CreateFileW(wide(variable(L"CORVANE_DOUBLE_READY")).c_str(), GENERIC_WRITE, 0,
                              nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  } else if (verb == "close") {
    record({"close"});
    PostMessageW(parentWindow, WM_CLOSE, 0, 0);
  } else if (verb == "processfailed") {
    failProcess(rest);
  } else if (verb == "beforeunload" && (rest == "stay" || rest == "leave")) {
    record({"beforeunload", rest});
    unsavedWork = true;
    leaveAnswer = rest;
  } else if (verb == "hang") {
    record({"hang"});
    pageHung = true;
  } else if (verb == "windowclose") {
    record({"windowclose"});
    raisePageEvent(windowCloseHandler, "WindowCloseRequested");
  } else if (verb == "fullscreen" && (rest == "on" || rest == "off")) {
    record({"fullscreen", rest});
    fullScreenElement = rest == "on";
    raisePageEvent(fullScreenHandler, "ContainsFullScreenElementChanged");
  } else if (verb == "minimise" || verb == "restore") {
    record({verb});
    ShowWindow(parentWindow, verb == "minimise" ? SW_MINIMIZE : SW_RESTORE);
  } else if (verb == "windowrect") {
    recordWindowRect();
  } else if (!verb.empty()) {
    record({"badScriptLine", line});
  }
}

// One step after the other: the next is posted once this one has run.
void runSteps(std::shared_ptr<std::deque<std::vector<std::string>>> steps) {
  if (steps->empty()) return;
  const std::vector<std::string>& next = steps->front();
  if (next.size() == 1 && next[0].rfind("pause ", 0) == 0) {
    UINT ms = static_cast<UINT>(std::atoi(next[0].c_str() + 6));
    record({"pause", number(ms)});
    steps->pop_front();
    stepsPaused = std::move(steps);
    SetTimer(nullptr, 0, ms, endPause);
    return;
  }
  if (next.size() == 1 && next[0] == "shown") {
    steps->pop_front();
    stepsAwaitingPage = std::move(steps);
    return;
  }
  if (next.size() == 1 && next[0] == "answered") {
    steps->pop_front();
    if (answersGiven > answersAwaited) {
      ++answersAwaited;
      runSteps(std::move(steps));
    } else {
      stepsAwaitingAnswer = std::move(steps);
    }
    return;
  }
  later([steps] {
    std::vector<std::string> lines = std::move(steps->front());
    steps->pop_front();
    for (const std::string& line : lines) runScriptLine(line);
    runSteps(steps);
  });
}

}  // namespace

// ------------------------------------------------ asked for by the objects

void answerLeaveQuestionAs(const std::string& answer) {
  answerDue = answer;
  SetTimer(nullptr, 0, 20, answerWhenAsked);
}

void documentStarted() {
  if (stepsAwaitingPage) later([steps = std::move(stepsAwaitingPage)] { runSteps(steps); });
}

void scheduleScript() {
  static bool scheduled = false;
  if (scheduled) return;
  scheduled = true;
  std::string path = variable(L"CORVANE_DOUBLE_SCRIPT");
  if (path.empty()) return;
  auto [text, readable] = fileContent(path);
  if (!readable) {
    record({"noScript", path});
    return;
  }
  auto steps = std::make_shared<std::deque<std::vector<std::string>>>();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line starting with "+" runs in the same step as the line before it.
    if (line.rfind("+", 0) == 0 && !steps->empty())
      steps->back().push_back(line.substr(1));
    else
      steps->push_back({line});
    start = end + 1;
  }
  runSteps(steps);
}

}  // namespace webview2Double

// A stand-in for the WebView2 Runtime, run under Wine. Copied beside
// Corvane.exe as WebView2Loader.dll (the library search finds it first), or
// into a registered runtime folder as EmbeddedBrowserWebView.dll (found by
// Corvane's own loader). It implements the environment, controller, web view
// and settings objects, records every call with its arguments as one JSON
// array per line, and delivers page messages on the UI thread from a script.
//
// It is as strict as the real runtime where Corvane could get it wrong:
// - completions and events come later, from messages it posts to a window of
//   its own on the UI thread, never inside the call that asked for them, and
//   never inside one another;
// - every object it hands out is counted; a call or a release after the last
//   release is recorded ("usedAfterRelease", "overReleased") and so is every
//   object still held when the process ends ("leaked"); every handler it
//   keeps is asked for its interface first, and released by the end
//   ("handlerNotReleased");
// - a document-creation script is in effect only once its registration has
//   completed; a navigation before that is recorded ("missingScripts");
// - teardown: the controller is closed while its parent window exists
//   ("closedWithoutParent"), the host has let go of its handlers before it
//   removes them or closes ("handlerStillAttached"), the process does not run
//   its exit handlers while a completion or event is being delivered
//   ("exitInsideCallback").
//
// Environment:
//   CORVANE_DOUBLE_LOG     the record file (appended)
//   CORVANE_DOUBLE_SCRIPT  page-side script, one directive per line (the
//                          directives: webview2_double_script.cpp)
//   CORVANE_DOUBLE_FAIL    start | environment | controller | settings |
//                          restart (the environment of a browser made after
//                          an exit) |
//                          contextmenus | devtools: that step fails;
//                          certificates: an older runtime, without
//                          ICoreWebView2_14 and its certificate reports;
//                          script: registering the script that sets QVDesktop fails
//   CORVANE_DOUBLE_HOLD    controller: the controller is never created
//   CORVANE_DOUBLE_RELEASE with the hold: the controller is created once
//                          this file exists
//   CORVANE_DOUBLE_BEFORE  "environment MESSAGE" or "controller MESSAGE": posted to
//                          the host window just before that completion is posted,
//                          so the completion is already queued when the window
//                          takes it. MESSAGE: close (WM_CLOSE) or deactivate
//                          (WM_ACTIVATE, WA_INACTIVE)
//   CORVANE_DOUBLE_WATCH   a file whose content each Navigate record carries
//
// The parts: the record and the texts it writes (webview2_double_record.cpp),
// the reference auditor (webview2_double_auditor.h, .cpp), the environment,
// controller, web view and settings objects with their events
// (webview2_double_objects.cpp) and the script language
// (webview2_double_script.cpp). This header holds what they share.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "shell/webview2/webview2.h"

namespace webview2Double {

using namespace webview2;

// ---------------------------------------------------- texts and the record

std::string utf8(const wchar_t* text, int length = -1);
std::wstring wide(const std::string& text);
std::string variable(const wchar_t* name);
std::optional<std::string> textOf(const wchar_t* text);
std::pair<std::string, bool> fileContent(const std::string& path);

// The thread that created the environment, once it has.
extern DWORD uiThread;
void record(std::initializer_list<std::optional<std::string>> fields);
void recordCall(std::initializer_list<std::optional<std::string>> fields);
bool failing(const char* step);
std::string number(long long value);
std::string hex8(HRESULT code);
std::string rectText(const RECT& r);

// --------------------------------------------------- work on the UI thread

// Completions and page-side events run one at a time from workMessage, which
// the double posts to its own window on the UI thread; markMessage ends a
// loop that swallows what was waiting ("swallow").
constexpr UINT workMessage = WM_APP + 0x100;
constexpr UINT markMessage = WM_APP + 0x101;
extern HWND workWindow;
// After everything that waits already.
void later(std::function<void()> work);

// ------------------------------------------------ the browser and its page

// The browser process objects are made for now, and the last one that
// exited: every object of an exited one refuses its calls.
extern int currentBrowser;
extern int exitedBrowser;

// What the script reads and sets of the page and its window.
extern HWND parentWindow;
extern std::string documentSource;
extern std::string documentText;  // the page text of the current document, if it is one
extern int documentCalls;         // calls its binding script has numbered
extern std::optional<std::string> senderOverride;
extern ICoreWebView2WindowCloseRequestedEventHandler* windowCloseHandler;
extern ICoreWebView2ContainsFullScreenElementChangedEventHandler* fullScreenHandler;
extern std::uint64_t lastNavigation;  // the id of the latest navigation
// Where the page sent the window ("leave"), until its document comes.
extern std::optional<std::string> leavingFor;
extern ICoreWebView2* theWebView;
extern bool fullScreenElement;
// From "beforeunload": the page has unsaved work, and how the user answers
// the leave question.
extern bool unsavedWork;
extern std::string leaveAnswer;
// From "hang": the page's scripts never finish.
extern bool pageHung;

// What the page does to the host, as the runtime raises it.
void deliverMessage(const std::string& text, bool isString);
void reportCertificateError(const std::string& uri);
void navigationStarts(std::uint64_t id);
void contentLoads(std::uint64_t id);
void navigationCompletes(std::uint64_t id);
void requestPermission(const std::string& kind);
void failProcess(const std::string& kind);

// -------------------------------------------------------------- the script

// Reads CORVANE_DOUBLE_SCRIPT and runs it, once for the whole run.
void scheduleScript();
// A document started: "shown" lets the steps after it run.
void documentStarted();
// The program's leave question is answered so, once it is up.
void answerLeaveQuestionAs(const std::string& answer);

}  // namespace webview2Double

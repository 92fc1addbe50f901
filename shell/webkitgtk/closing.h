// Closing windows without losing a page's unsaved work (closing.cpp).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

struct browserRun;
struct browserWindow;

// What a page is being asked about.
enum class closeAsk {
  none,
  thisWindow,  // its own window's close: a popup the user closed
  wholeRun,    // the main window's close, one page of the round
};

// How the close of one window stands: kept in the window's record.
struct closingState {
  browserRun* Run = nullptr;
  GtkWindow* Window = nullptr;
  WebKitWebView* View = nullptr;
  bool IsMain = false;
  closeAsk Asking = closeAsk::none;
  // The close came while the page's own leave question was up; the page is
  // asked once that question is answered.
  bool WaitsForQuestion = false;
  unsigned AskNumber = 0;   // the ask a check's answer belongs to
  bool Questioned = false;  // the current ask brought up the page's question
  bool InTryClose = false;  // a "close" now comes from the engine closing at once
  bool ClosedAtOnce = false;
  bool CheckPending = false;  // until it is back, the engine's "close" is its clock's
  guint Deadline = 0;         // the source that takes the page's silence for agreement
  GtkWidget* LeaveDialog = nullptr;

  closingState() = default;
  closingState(const closingState&) = delete;
  closingState& operator=(const closingState&) = delete;
  ~closingState() {
    if (Deadline != 0) g_source_remove(Deadline);
  }
};

void attachSafeClosing(browserWindow& window);

// A question whose answer keeps the user's work (GTK_RESPONSE_REJECT, the
// Stay button and Enter) or lets it go (GTK_RESPONSE_ACCEPT, leaveButton);
// not modal, not shown yet.
GtkWidget* makeStayOrLeaveQuestion(GtkWindow* parent, const char* question, const char* warning,
                                   const char* leaveButton);

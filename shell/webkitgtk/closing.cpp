// Closing windows without losing a page's unsaved work. A close the user
// asks for (close box, Alt+F4, the window manager's WM_DELETE_WINDOW, the
// program's own end) first asks the page through the engine: beforeunload
// may bring up our "leave this page?" dialog. A page that does not answer
// in time (a handler that never returns, a hung or dead web process) counts
// as agreeing.
//
// The engine's own "close" answer is not taken as the page's: WebKit says
// "close" whenever the web process has not answered within 50 ms, even when
// the page then asks its question, and again 50 ms after a "stay" if the
// process is slow to pass it on. So the page has agreed when the engine
// closed it at once (nothing in its process has anything to lose), when the
// user answered its question with "leave", or when a check sent after the
// close request comes back from the web process with no question asked:
// the process handles the two in order, so by then the page has run its
// beforeunload handlers.
//
// Closing a popup asks its page and closes that window. Closing the main
// window ends the run, so it asks the page of every window in turn, the main
// window's first, then the popups' in the order they opened, each question
// over its own window; a page with nothing to lose agrees without a
// question. One "stay" keeps every window and the run; the run ends once
// every page has agreed. A close asked for while a page's own leave question
// is up (a reload's, a navigation's) waits for its answer: "leave" agrees to
// the close too, "stay" asks the page about the close itself.
//
// A page's window.close() closes the popup it runs in; like WebView2, the
// main window closes from its own frame only.
#include "shell/webkitgtk/closing.h"

#include <vector>

#include "base/log.h"
#include "shell/texts.h"
#include "shell/webkitgtk/browser_run.h"
#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/closing_downloads.h"
#include "shell/webkitgtk/closing_round.h"
#include "shell/webkitgtk/downloads.h"
#include "shell/webkitgtk/printing.h"
#include "shell/webkitgtk/texts.h"

namespace {

// How long a page may take to answer a close before it counts as agreeing.
constexpr guint answerWaitMs = 5000;

// A check on its way through the web process, for one ask of one window.
struct closeCheck {
  GtkWindow* Window = nullptr;  // weak: cleared when the window goes
  unsigned AskNumber = 0;
};

// The check runs in a script world of its own: the page sees nothing of it.
constexpr const char* checkWorld = "corvane-close-check";

// The page's leave question while our dialog asks it. It outlives neither
// the dialog nor the engine's question; the window may go first.
struct leaveQuestion {
  WebKitScriptDialog* Question = nullptr;
  GtkWindow* Window = nullptr;  // weak: cleared when the window goes
  bool Leave = false;
};

closingState* closingStateOf(GtkWindow* window) {
  browserWindow* record = window != nullptr ? browserWindowOf(GTK_WIDGET(window)) : nullptr;
  return record != nullptr ? record->Closing.get() : nullptr;
}

closingState* closingStateOfRoundWindow(const void* window) {
  return closingStateOf(static_cast<GtkWindow*>(const_cast<void*>(window)));
}

void stopDeadline(closingState& state) {
  if (state.Deadline != 0) g_source_remove(state.Deadline);
  state.Deadline = 0;
}

void askNextInRound(browserRun& run);

// Popups first, so that the main window, whose end ends the loop, goes last.
void endRun(browserRun& run) {
  std::vector<GtkWidget*> windows;
  GtkWidget* main = nullptr;
  for (browserWindow* window : run.Windows) {
    if (window->IsMain) {
      main = GTK_WIDGET(window->Window);
    } else {
      windows.push_back(GTK_WIDGET(window->Window));
    }
  }
  if (main != nullptr) windows.push_back(main);
  for (GtkWidget* window : windows) gtk_widget_destroy(window);
}

void pageAgreed(closingState& state) {
  stopDeadline(state);
  closeAsk asked = state.Asking;
  state.Asking = closeAsk::none;
  if (asked == closeAsk::wholeRun) {
    state.Run->Closing.agreed(state.Window);
    askNextInRound(*state.Run);
  } else if (asked == closeAsk::thisWindow) {
    gtk_widget_destroy(GTK_WIDGET(state.Window));
  }
}

void pageStayed(closingState& state) {
  stopDeadline(state);
  closeAsk asked = state.Asking;
  state.Asking = closeAsk::none;
  if (asked == closeAsk::wholeRun) state.Run->Closing.stayed(state.Window);
}

gboolean onDeadline(gpointer data) {
  auto* state = static_cast<closingState*>(data);
  state->Deadline = 0;
  logLine("the page did not answer the close in time; closing its window");
  if (state->Asking == closeAsk::none) {
    gtk_widget_destroy(GTK_WIDGET(state->Window));
  } else {
    pageAgreed(*state);
  }
  return G_SOURCE_REMOVE;
}

void startDeadline(closingState& state) {
  stopDeadline(state);
  state.Deadline = g_timeout_add(answerWaitMs, &onDeadline, &state);
}

void onCheckAnswered(GObject* view, GAsyncResult* result, gpointer data) {
  auto* check = static_cast<closeCheck*>(data);
  // An error (the web process ended, the view went) answers as well: such a
  // page has nothing left to lose.
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (value != nullptr) g_object_unref(value);
  closingState* state = closingStateOf(check->Window);
  if (check->Window != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(check->Window),
                                 reinterpret_cast<gpointer*>(&check->Window));
  }
  unsigned askNumber = check->AskNumber;
  delete check;
  if (state == nullptr || state->AskNumber != askNumber) return;
  state->CheckPending = false;
  // A question decides by its answer.
  if (state->Asking != closeAsk::none && !state->Questioned && state->LeaveDialog == nullptr) {
    pageAgreed(*state);
  }
}

void sendCheck(closingState& state) {
  auto* check = new closeCheck;
  check->Window = state.Window;
  check->AskNumber = state.AskNumber;
  g_object_add_weak_pointer(G_OBJECT(check->Window), reinterpret_cast<gpointer*>(&check->Window));
  state.CheckPending = true;
  webkit_web_view_evaluate_javascript(state.View, "0", -1, checkWorld, nullptr, nullptr,
                                      &onCheckAnswered, check);
}

void askPage(closingState& state) {
  ++state.AskNumber;
  state.Questioned = false;
  state.ClosedAtOnce = false;
  startDeadline(state);
  state.InTryClose = true;
  webkit_web_view_try_close(state.View);
  state.InTryClose = false;
  if (state.ClosedAtOnce) {
    pageAgreed(state);  // may take the window and this state with it
    return;
  }
  sendCheck(state);
}

void askAbout(closingState& state, closeAsk what) {
  state.Asking = what;
  if (state.LeaveDialog != nullptr) {
    state.WaitsForQuestion = true;
    gtk_window_present(GTK_WINDOW(state.LeaveDialog));
    return;
  }
  askPage(state);
}

// The round's next page is asked; with none left, the run ends. Windows
// opened during the round are asked too.
void askNextInRound(browserRun& run) {
  closingRound& round = run.Closing;
  if (!round.running()) return;
  for (browserWindow* window : run.Windows) round.include(window->Window);
  while (const void* next = round.current()) {
    closingState* state = closingStateOfRoundWindow(next);
    if (state == nullptr) {
      round.gone(next);
      continue;
    }
    if (state->Asking != closeAsk::none) {
      // Its own close is being asked already: the same question, now for the run.
      state->Asking = closeAsk::wholeRun;
    } else {
      askAbout(*state, closeAsk::wholeRun);
    }
    return;
  }
  if (round.finished()) endRun(run);
}

void presentQuestionOf(const closingState* state) {
  if (state != nullptr && state->LeaveDialog != nullptr) {
    gtk_window_present(GTK_WINDOW(state->LeaveDialog));
  }
}

void startRound(browserRun& run) {
  closingRound& round = run.Closing;
  if (round.running()) return;
  std::vector<const void*> windows;
  for (browserWindow* window : run.Windows) windows.push_back(window->Window);
  round.start(windows);
  askNextInRound(run);
}

void closeRun(browserRun& run, GtkWindow* mainWindow) {
  closingRound& round = run.Closing;
  if (round.running()) {
    // Asked again while the pages are answering: the round goes on.
    presentQuestionOf(closingStateOfRoundWindow(round.current()));
    return;
  }
  // The downloads first: a page that then says stay keeps them as well.
  if (downloadsRunning(run)) {
    askBeforeCancellingDownloads(mainWindow, run, &startRound);
    return;
  }
  startRound(run);
}

gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
  auto* state = static_cast<closingState*>(data);
  if (state->IsMain) {
    closeRun(*state->Run, state->Window);
  } else if (state->Asking != closeAsk::none) {
    // Asked again while the page is still answering: the deadline stands.
    presentQuestionOf(state);
  } else {
    askAbout(*state, closeAsk::thisWindow);
  }
  return TRUE;  // the window stays until its page agrees
}

gboolean askNextLater(gpointer run) {
  askNextInRound(*static_cast<browserRun*>(run));
  return G_SOURCE_REMOVE;
}

// Nothing may close the window once it is gone, and the round does not
// wait for it.
void onWindowDestroyed(GtkWidget* window, gpointer data) {
  auto* state = static_cast<closingState*>(data);
  stopDeadline(*state);
  // A check still on its way answers nothing now.
  state->Asking = closeAsk::none;
  state->CheckPending = false;
  ++state->AskNumber;
  closingRound& round = state->Run->Closing;
  if (!round.running() || round.finished()) return;
  bool itsTurn = round.current() == window;
  round.gone(window);
  if (itsTurn) g_idle_add(&askNextLater, state->Run);
}

void onCloseRequested(WebKitWebView*, gpointer data) {
  auto* state = static_cast<closingState*>(data);
  if (state->InTryClose) {
    state->ClosedAtOnce = true;
    return;
  }
  // While the page is being asked, or its answer is still on the way, the
  // engine's "close" may be its clock's; the check and the question decide.
  if (state->Asking != closeAsk::none || state->CheckPending) return;
  // The page's own window.close(); right after its window.print() (a
  // receipt that prints and closes itself), once the print is answered.
  if (state->IsMain) return;
  GtkWindow* window = state->Window;
  if (waitForPrinting(window, [window] { gtk_widget_destroy(GTK_WIDGET(window)); })) return;
  gtk_widget_destroy(GTK_WIDGET(window));
}

void onLeaveAnswered(GtkDialog* dialog, int response, gpointer data) {
  auto* question = static_cast<leaveQuestion*>(data);
  question->Leave = response == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Answers the engine however the dialog went: closed without an answer,
// or with its window, the page stays.
void onLeaveDialogGone(GtkWidget*, gpointer data) {
  auto* question = static_cast<leaveQuestion*>(data);
  webkit_script_dialog_confirm_set_confirmed(question->Question, question->Leave ? TRUE : FALSE);
  webkit_script_dialog_close(question->Question);
  webkit_script_dialog_unref(question->Question);
  closingState* state = closingStateOf(question->Window);
  if (state != nullptr) state->LeaveDialog = nullptr;
  // A dialog that goes with its window answers nothing: the window is gone.
  if (state != nullptr && gtk_widget_in_destruction(GTK_WIDGET(state->Window))) state = nullptr;
  if (state != nullptr) {
    if (state->WaitsForQuestion) {
      // The page's own question, answered: leaving the page agrees to the
      // close as well; staying, the page is asked about the close itself.
      state->WaitsForQuestion = false;
      if (question->Leave) {
        pageAgreed(*state);
      } else {
        askPage(*state);
      }
    } else if (state->Asking != closeAsk::none) {
      if (question->Leave) {
        pageAgreed(*state);
      } else {
        pageStayed(*state);
      }
    }
  }
  if (question->Window != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(question->Window),
                                 reinterpret_cast<gpointer*>(&question->Window));
  }
  delete question;
}

// The page cannot be used while it is up anyway: its web process waits for
// the answer.
GtkWidget* makeLeaveDialog(GtkWindow* parent) {
  return makeStayOrLeaveQuestion(parent, texts::leavePageQuestion, texts::leavePageWarning,
                                 texts::leaveButton);
}

// Our own dialog for the page's "leave this page?", whether the page is
// being closed or navigated away from; the engine's other dialogs are left
// to the engine.
gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    return FALSE;
  }
  auto* state = static_cast<closingState*>(data);
  if (state->LeaveDialog != nullptr) {
    // One question at a time; a second one stays on the page.
    webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
    return TRUE;
  }
  // No deadline while the user decides.
  stopDeadline(*state);
  state->Questioned = true;
  auto* question = new leaveQuestion;
  question->Question = webkit_script_dialog_ref(dialog);
  question->Window = state->Window;
  g_object_add_weak_pointer(G_OBJECT(question->Window),
                            reinterpret_cast<gpointer*>(&question->Window));
  // The question stands over the window whose page asks it, that window
  // in front: with several windows the user sees which page it is.
  gtk_window_present(state->Window);
  GtkWidget* leaveDialog = makeLeaveDialog(state->Window);
  state->LeaveDialog = leaveDialog;
  g_signal_connect(leaveDialog, "response", G_CALLBACK(&onLeaveAnswered), question);
  g_signal_connect(leaveDialog, "destroy", G_CALLBACK(&onLeaveDialogGone), question);
  gtk_widget_show(leaveDialog);
  return TRUE;
}

}  // namespace

void attachSafeClosing(browserWindow& window) {
  window.Closing = std::make_unique<closingState>();
  closingState* state = window.Closing.get();
  state->Run = window.Run;
  state->Window = window.Window;
  state->View = window.View;
  state->IsMain = window.IsMain;
  g_signal_connect(window.Window, "delete-event", G_CALLBACK(&onDeleteEvent), state);
  g_signal_connect(window.Window, "destroy", G_CALLBACK(&onWindowDestroyed), state);
  g_signal_connect(window.View, "close", G_CALLBACK(&onCloseRequested), state);
  g_signal_connect(window.View, "script-dialog", G_CALLBACK(&onScriptDialog), state);
}

// Not modal: GTK drops a window manager's close of any other window while a
// modal dialog holds the input, and a close asked for now must be kept.
GtkWidget* makeStayOrLeaveQuestion(GtkWindow* parent, const char* question, const char* warning,
                                   const char* leaveButton) {
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                             GTK_BUTTONS_NONE, "%s", question);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", warning);
  gtk_window_set_title(GTK_WINDOW(dialog), question);
  // GTK names a question dialog "Question"; a screen reader reads what it asks.
  nameForScreenReaders(dialog, question);
  gtk_dialog_add_button(GTK_DIALOG(dialog), texts::stayButton, GTK_RESPONSE_REJECT);
  gtk_dialog_add_button(GTK_DIALOG(dialog), leaveButton, GTK_RESPONSE_ACCEPT);
  // Enter keeps the work: leaving takes a deliberate choice.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  return dialog;
}

// Closing a window without losing a page's unsaved work. A close the user
// asks for (close box, Alt+F4, the window manager's WM_DELETE_WINDOW, the
// program's own end) first asks the page through the engine: beforeunload
// may bring up our "leave this page?" dialog, and the window goes when the
// engine says "close". A page that does not answer in time (a handler that
// never returns, a hung or dead web process) does not keep the window open.
// A page's window.close() closes the popup it runs in; like WebView2, the
// main window closes from its own frame only.
#include "base/log.h"
#include "shell/webkitgtk/browser_window.h"

namespace {

constexpr const char* stateKey = "corvane-closing";

// How long a page may take to answer a close before its window goes anyway.
constexpr guint answerWaitMs = 5000;

struct closingState {
  GtkWindow* Window = nullptr;
  WebKitWebView* View = nullptr;
  bool IsMain = false;
  bool UserClosing = false;  // a close the user asked for is in progress
  guint Deadline = 0;        // the source that closes the window anyway
  GtkWidget* LeaveDialog = nullptr;
};

// The page's leave question while our dialog asks it. It outlives neither
// the dialog nor the engine's question; the window may go first.
struct leaveQuestion {
  WebKitScriptDialog* Question = nullptr;
  GtkWindow* Window = nullptr;  // weak: cleared when the window goes
  bool Leave = false;
};

closingState* closingStateOf(GtkWindow* window) {
  return window == nullptr
             ? nullptr
             : static_cast<closingState*>(g_object_get_data(G_OBJECT(window), stateKey));
}

void stopDeadline(closingState& state) {
  if (state.Deadline != 0) g_source_remove(state.Deadline);
  state.Deadline = 0;
}

void freeState(gpointer data) {
  auto* state = static_cast<closingState*>(data);
  stopDeadline(*state);
  delete state;
}

gboolean onDeadline(gpointer data) {
  auto* state = static_cast<closingState*>(data);
  state->Deadline = 0;
  logLine("the page did not answer the close in time; closing its window");
  gtk_widget_destroy(GTK_WIDGET(state->Window));
  return G_SOURCE_REMOVE;
}

void startDeadline(closingState& state) {
  stopDeadline(state);
  state.Deadline = g_timeout_add(answerWaitMs, &onDeadline, &state);
}

gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
  auto* state = static_cast<closingState*>(data);
  if (state->LeaveDialog != nullptr) {
    gtk_window_present(GTK_WINDOW(state->LeaveDialog));
    return TRUE;
  }
  // Asked again while the page is still answering: the deadline stands.
  if (state->UserClosing) return TRUE;
  state->UserClosing = true;
  startDeadline(*state);
  webkit_web_view_try_close(state->View);
  return TRUE;  // the window stays until the engine says "close"
}

// Nothing may close the window once it is gone.
void onWindowDestroyed(GtkWidget*, gpointer data) {
  stopDeadline(*static_cast<closingState*>(data));
}

void onCloseRequested(WebKitWebView*, gpointer data) {
  auto* state = static_cast<closingState*>(data);
  if (!state->IsMain || state->UserClosing) gtk_widget_destroy(GTK_WIDGET(state->Window));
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
  if (state != nullptr) {
    state->LeaveDialog = nullptr;
    if (!question->Leave) {
      state->UserClosing = false;
    } else if (state->UserClosing) {
      // The page's unload handlers run now; they must not hold the window either.
      startDeadline(*state);
    }
  }
  if (question->Window != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(question->Window),
                                 reinterpret_cast<gpointer*>(&question->Window));
  }
  delete question;
}

GtkWidget* makeLeaveDialog(GtkWindow* parent) {
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", "离开此页？/ Leave this page?");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog), "%s",
      "你所做的更改可能不会保存。\nChanges you made may not be saved.");
  gtk_window_set_title(GTK_WINDOW(dialog), "离开此页？/ Leave this page?");
  gtk_dialog_add_button(GTK_DIALOG(dialog), "留下 / _Stay", GTK_RESPONSE_REJECT);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "离开 / _Leave", GTK_RESPONSE_ACCEPT);
  // Enter keeps the work: leaving takes a deliberate choice.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  return dialog;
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
  auto* question = new leaveQuestion;
  question->Question = webkit_script_dialog_ref(dialog);
  question->Window = state->Window;
  g_object_add_weak_pointer(G_OBJECT(question->Window),
                            reinterpret_cast<gpointer*>(&question->Window));
  GtkWidget* leaveDialog = makeLeaveDialog(state->Window);
  state->LeaveDialog = leaveDialog;
  g_signal_connect(leaveDialog, "response", G_CALLBACK(&onLeaveAnswered), question);
  g_signal_connect(leaveDialog, "destroy", G_CALLBACK(&onLeaveDialogGone), question);
  gtk_widget_show(leaveDialog);
  return TRUE;
}

}  // namespace

void attachSafeClosing(browserWindow& window) {
  auto* state = new closingState;
  state->Window = window.Window;
  state->View = window.View;
  state->IsMain = window.IsMain;
  g_object_set_data_full(G_OBJECT(window.Window), stateKey, state, &freeState);
  g_signal_connect(window.Window, "delete-event", G_CALLBACK(&onDeleteEvent), state);
  g_signal_connect(window.Window, "destroy", G_CALLBACK(&onWindowDestroyed), state);
  g_signal_connect(window.View, "close", G_CALLBACK(&onCloseRequested), state);
  g_signal_connect(window.View, "script-dialog", G_CALLBACK(&onScriptDialog), state);
}

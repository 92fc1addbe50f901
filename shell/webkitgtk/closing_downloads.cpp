// The question before a close ends the run while downloads are running:
// leaving cancels them (their partial files go with the run), staying keeps
// the run and lets them finish. Asked before the pages' own questions, so a
// page that then says stay keeps the downloads too.
#include "shell/webkitgtk/closing_downloads.h"

#include <string>

#include "shell/webkitgtk/browser_run.h"
#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/closing.h"
#include "shell/webkitgtk/texts.h"

namespace {

void onAnswered(GtkDialog* dialog, int response, gpointer run) {
  static_cast<browserRun*>(run)->CancelQuestion.Leaving = response == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// However the dialog went (an answer, its own close box, its window gone),
// only "leave" goes on with the close.
void onGone(GtkWidget*, gpointer data) {
  browserRun& run = *static_cast<browserRun*>(data);
  downloadsQuestion& asked = run.CancelQuestion;
  asked.Dialog = nullptr;
  bool leaving = asked.Leaving;
  asked.Leaving = false;
  if (leaving && asked.Leave != nullptr) asked.Leave(run);
}

}  // namespace

void askBeforeCancellingDownloads(GtkWindow* over, browserRun& run, void (*leave)(browserRun&)) {
  downloadsQuestion& asked = run.CancelQuestion;
  asked.Leave = leave;
  if (asked.Dialog != nullptr) {
    gtk_window_present(GTK_WINDOW(asked.Dialog));
    return;
  }
  gtk_window_present(over);
  // Not modal, as the pages' leave question: a close asked for meanwhile
  // still reaches the program and brings this question to the front.
  GtkWidget* dialog =
      makeStayOrLeaveQuestion(over, texts::downloadsRunningTitle, texts::downloadsRunningWarning,
                              texts::cancelDownloadsAndLeaveButton);
  g_signal_connect(dialog, "response", G_CALLBACK(&onAnswered), &run);
  g_signal_connect(dialog, "destroy", G_CALLBACK(&onGone), &run);
  asked.Dialog = dialog;
  gtk_widget_show(dialog);
}

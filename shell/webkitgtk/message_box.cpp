// The message box of the Linux port: a modal GTK message dialog.
#include <gtk/gtk.h>

#include <string>

#include "base/log.h"
#include "shell/host.h"

namespace {

// GTK takes NUL-terminated UTF-8: a text holding NUL is shown as no text,
// and invalid UTF-8 is repaired rather than refused.
std::string displayableText(const std::string& text) {
  if (text.find('\0') != std::string::npos) return std::string();
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

}  // namespace

void messageBox(const std::string& caption, const std::string& text) {
  if (!gtk_init_check(nullptr, nullptr)) {
    // Nowhere to show it; the log is the only place left.
    logLine(caption + ": " + text);
    return;
  }
  std::string message = displayableText(text);
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_OK, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), displayableText(caption).c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// WebKitGTK is a dependency of the package, never fetched by the program:
// a view that cannot be made is told in the log only.
std::string missingBrowserText() { return std::string(); }

// The file chooser of a page's file field (uploads): GTK's chooser over the
// window that asked, titled in our words. It is not modal, since GTK drops
// a window manager's close of every other window while a modal dialog holds
// the input; one chooser per window at a time.
#include <string>

#include "base/log.h"
#include "shell/webkitgtk/browser_run.h"
#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/texts.h"

namespace {

constexpr const char* openChooserKey = "corvane-file-chooser";

struct chooserAsk {
  WebKitFileChooserRequest* Request = nullptr;
  std::string* LastFolder = nullptr;  // the run's
  GtkWindow* Window = nullptr;        // weak: cleared when the window goes
  bool Answered = false;
};

// GTK's chooser moves the focus to its location field as soon as a path is
// typed (or Ctrl+L pressed), before that field is realized; the keys that
// follow then reach an unrealized widget, which GTK drops with a
// Gtk-CRITICAL, and the rest of the path is lost. The field is realized
// before the window hands it a key.
gboolean onChooserKey(GtkWidget* dialog, GdkEventKey*, gpointer) {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
  if (focus != nullptr && !gtk_widget_get_realized(focus)) gtk_widget_realize(focus);
  return FALSE;
}

void onChooserAnswered(GtkDialog* dialog, int response, gpointer data) {
  auto* ask = static_cast<chooserAsk*>(data);
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* chosen = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    GPtrArray* files = g_ptr_array_new();
    for (GSList* item = chosen; item != nullptr; item = item->next) {
      g_ptr_array_add(files, item->data);
    }
    g_ptr_array_add(files, nullptr);
    if (chosen != nullptr) {
      gchar* folder = g_path_get_dirname(static_cast<const char*>(chosen->data));
      *ask->LastFolder = folder;
      g_free(folder);
    }
    if (files->len > 1) {
      webkit_file_chooser_request_select_files(ask->Request,
                                               reinterpret_cast<const gchar* const*>(files->pdata));
      ask->Answered = true;
    }
    g_ptr_array_free(files, TRUE);
    g_slist_free_full(chosen, g_free);
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// However the chooser went (cancelled, closed, or with its window), the
// page's request is answered once.
void onChooserGone(GtkWidget*, gpointer data) {
  auto* ask = static_cast<chooserAsk*>(data);
  if (!ask->Answered) webkit_file_chooser_request_cancel(ask->Request);
  g_object_unref(ask->Request);
  if (ask->Window != nullptr) {
    g_object_set_data(G_OBJECT(ask->Window), openChooserKey, nullptr);
    g_object_remove_weak_pointer(G_OBJECT(ask->Window), reinterpret_cast<gpointer*>(&ask->Window));
  }
  delete ask;
}

GtkWidget* makeChooser(GtkWindow* parent, WebKitFileChooserRequest* request,
                       const std::string& lastFolder) {
  bool many = webkit_file_chooser_request_get_select_multiple(request) != FALSE;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      many ? texts::chooseFiles : texts::chooseAFile, parent, GTK_FILE_CHOOSER_ACTION_OPEN,
      texts::cancelButton, GTK_RESPONSE_CANCEL, texts::openFileButton, GTK_RESPONSE_ACCEPT,
      nullptr);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, many ? TRUE : FALSE);
  // The types the field accepts, and every file, as browsers offer them.
  if (GtkFileFilter* accepted = webkit_file_chooser_request_get_mime_types_filter(request)) {
    gtk_file_chooser_add_filter(chooser, accepted);
    GtkFileFilter* everything = gtk_file_filter_new();
    gtk_file_filter_set_name(everything, texts::allFiles);
    gtk_file_filter_add_pattern(everything, "*");
    gtk_file_chooser_add_filter(chooser, everything);
    gtk_file_chooser_set_filter(chooser, accepted);
  }
  // Opened on a folder, not on GTK's list of recent files: there a typed
  // path and Enter choose nothing.
  const gchar* const* before = webkit_file_chooser_request_get_selected_files(request);
  if (before != nullptr && before[0] != nullptr) {
    gtk_file_chooser_select_filename(chooser, before[0]);
  } else {
    gtk_file_chooser_set_current_folder(chooser,
                                        lastFolder.empty() ? g_get_home_dir() : lastFolder.c_str());
  }
  return dialog;
}

gboolean onRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
  browserWindow* window = browserWindowOfView(view);
  if (window == nullptr) return FALSE;
  if (auto* open =
          static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window->Window), openChooserKey))) {
    logLine("a page asked for a file while its window's chooser is open; refused");
    webkit_file_chooser_request_cancel(request);
    gtk_window_present(GTK_WINDOW(open));
    return TRUE;
  }
  auto* ask = new chooserAsk;
  ask->Request = WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request));
  ask->Window = window->Window;
  ask->LastFolder = &window->Run->LastChosenFolder;
  g_object_add_weak_pointer(G_OBJECT(ask->Window), reinterpret_cast<gpointer*>(&ask->Window));
  GtkWidget* dialog = makeChooser(window->Window, request, window->Run->LastChosenFolder);
  g_object_set_data(G_OBJECT(window->Window), openChooserKey, dialog);
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(&onChooserKey), nullptr);
  g_signal_connect(dialog, "key-release-event", G_CALLBACK(&onChooserKey), nullptr);
  g_signal_connect(dialog, "response", G_CALLBACK(&onChooserAnswered), ask);
  g_signal_connect(dialog, "destroy", G_CALLBACK(&onChooserGone), ask);
  gtk_window_present(GTK_WINDOW(dialog));
  return TRUE;
}

}  // namespace

void attachFileChooser(browserWindow& window) {
  g_signal_connect(window.View, "run-file-chooser", G_CALLBACK(&onRunFileChooser), nullptr);
}

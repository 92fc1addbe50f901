// The download notice: a small card over the page's lower right corner.
#include "shell/webkitgtk/download_notice.h"

#include "base/log.h"
#include "base/paths.h"
#include "base/text.h"
#include "pages/webkitgtk/page_resources.h"
#include "shell/webkitgtk/browser_run.h"
#include "shell/webkitgtk/texts.h"

namespace {

// Key under which each card stores its noticeParts. partsOf looks the parts up by it and gives
// null for a widget without them, and every callback returns early in that case.
constexpr const char* partsKey = "corvane-download-notice";

// Past this many, the oldest ended notice makes room for a new one, so the
// notices never cover the page.
constexpr unsigned mostNotices = 4;

// Widgets and state of one card, owned by the card through g_object_set_data_full and freed by
// freeParts when the card is destroyed. Folder and Saved feed the two open buttons, and an empty
// Saved means Open is not offered.
struct noticeParts {
  GtkWidget* Card = nullptr;
  GtkWidget* Title = nullptr;
  GtkWidget* Name = nullptr;
  GtkWidget* Source = nullptr;  // who asked for it, when not the stored server
  GtkWidget* Progress = nullptr;
  GtkWidget* Detail = nullptr;
  GtkWidget* Message = nullptr;  // what came of a click: what could not be opened
  GtkWidget* OpenFile = nullptr;
  GtkWidget* OpenFolder = nullptr;
  GtkWidget* Close = nullptr;
  std::string Folder;
  std::string Saved;  // the saved file, once it is saved
  // Held while the download runs, so closing the notice can cancel it.
  WebKitDownload* Running = nullptr;
};

// Destroy callback for the card's data. It drops the card's reference to a download that has not
// ended; onClose and showEnded clear Running first, so that reference is released only once.
void freeParts(gpointer data) {
  auto* parts = static_cast<noticeParts*>(data);
  if (parts->Running != nullptr) g_object_unref(parts->Running);
  delete parts;
}

noticeParts* partsOf(GtkWidget* notice) {
  if (notice == nullptr) return nullptr;
  return static_cast<noticeParts*>(g_object_get_data(G_OBJECT(notice), partsKey));
}

// Adds the notice style sheet to the default screen once per flag. The flag is set before loading,
// so a sheet that fails to parse is logged once and not retried, and the provider is added anyway.
// The screen keeps its own reference, so dropping ours afterwards is fine.
void addStyleOnce(bool& added) {
  if (added) return;
  added = true;
  GtkCssProvider* provider = gtk_css_provider_new();
  GError* error = nullptr;
  std::string_view style = downloadNoticeStyle();
  if (!gtk_css_provider_load_from_data(provider, style.data(), static_cast<gssize>(style.size()),
                                       &error)) {
    logLine(std::string("cannot load the download notice style: ") + error->message);
    g_error_free(error);
  }
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

// A click on a button leaves the keyboard with the page; the keyboard
// reaches the buttons with F6 and Tab.
GtkWidget* noticeButton(const char* text) {
  GtkWidget* button = gtk_button_new_with_label(text);
  gtk_widget_set_focus_on_click(button, FALSE);
  return button;
}

// The close button is a sign; what it does is its name: while the download
// runs, closing the notice cancels it.
void nameCloseButton(GtkWidget* close, bool running) {
  const char* name = running ? texts::cancelDownloadTip : texts::closeNoticeTip;
  gtk_widget_set_tooltip_text(close, name);
  nameForScreenReaders(close, name);
}

// One-line label, left aligned and ellipsized in the middle, so both ends of a long file name stay
// visible. It asks for 34 characters of width and grows to at most 40. A null styleClass adds no
// class.
GtkWidget* textLine(const char* styleClass) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 40);
  gtk_label_set_width_chars(GTK_LABEL(label), 34);
  if (styleClass != nullptr) {
    gtk_style_context_add_class(gtk_widget_get_style_context(label), styleClass);
  }
  return label;
}

// Labels take the text as it is (no markup); a name from a server is made
// valid UTF-8 first.
void setText(GtkWidget* label, const std::string& text) {
  // Invalid byte sequences are replaced, so a server-given name with broken UTF-8 still shows. The
  // GLib copy is freed once the label has its text.
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  gtk_label_set_text(GTK_LABEL(label), valid);
  g_free(valid);
}

// The parent is read before the destroy, because destroying removes the card from the box. The box
// is hidden when no card is left, so an empty box takes no room over the page.
void removeNotice(GtkWidget* notice) {
  GtkWidget* box = gtk_widget_get_parent(notice);
  gtk_widget_destroy(notice);
  if (box == nullptr) return;
  GList* left = gtk_container_get_children(GTK_CONTAINER(box));
  if (left == nullptr) gtk_widget_hide(box);
  g_list_free(left);
}

void onClose(GtkButton*, gpointer data) {
  auto* notice = static_cast<GtkWidget*>(data);
  noticeParts* parts = partsOf(notice);
  // Running is taken out of the parts before the card is destroyed, so freeParts does not release
  // it. The local reference then keeps the download alive for webkit_download_cancel and is
  // released last. For an ended notice, Running is already null and this only removes the card.
  WebKitDownload* running = parts != nullptr ? parts->Running : nullptr;
  if (parts != nullptr) parts->Running = nullptr;
  removeNotice(notice);
  if (running != nullptr) {
    webkit_download_cancel(running);
    g_object_unref(running);
  }
}

// The message line is hidden when message is empty. Detail is replaced only when the detail text
// is non-empty, so say(parts, "", "") clears an earlier message and leaves the detail as it was.
void say(noticeParts& parts, const std::string& message, const std::string& detail) {
  setText(parts.Message, message);
  gtk_widget_set_visible(parts.Message, !message.empty());
  if (!detail.empty()) {
    setText(parts.Detail, detail);
    gtk_widget_show(parts.Detail);
  }
}

// Gives the GIO content type, or empty when the query fails or has none. Only the no-program log
// line uses it.
std::string contentTypeOf(GFile* file) {
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                      G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  const char* type = info != nullptr ? g_file_info_get_content_type(info) : nullptr;
  std::string result = type != nullptr ? type : "";
  if (info != nullptr) g_object_unref(info);
  return result;
}

// Results of openWithItsProgram. onOpenFile and onOpenFolder map each one to a log line and a
// message.
enum class openOutcome { opened, gone, noProgram, failed };

// With the program the desktop opens such a file or folder with, only ever
// on the user's click; why not, when it cannot.
openOutcome openWithItsProgram(GtkWidget* from, const std::string& path, std::string& why) {
  // Checks in order: whether the path exists (gone), whether the desktop has a default handler
  // (noProgram, why set to the content type, possibly empty), then launches with the display's
  // launch context (failed, why set to the error). why is untouched when opened or gone.
  GFile* file = g_file_new_for_path(path.c_str());
  openOutcome outcome = openOutcome::opened;
  GAppInfo* program = nullptr;
  if (!g_file_query_exists(file, nullptr)) {
    outcome = openOutcome::gone;
  } else if ((program = g_file_query_default_handler(file, nullptr, nullptr)) == nullptr) {
    outcome = openOutcome::noProgram;
    why = contentTypeOf(file);
  } else {
    GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gtk_widget_get_display(from));
    // One-item list on the stack, with no prev or next, carrying the single file.
    GList files = {file, nullptr, nullptr};
    GError* error = nullptr;
    if (!g_app_info_launch(program, &files, G_APP_LAUNCH_CONTEXT(context), &error)) {
      outcome = openOutcome::failed;
      why = error != nullptr ? error->message : "no reason given";
      g_clear_error(&error);
    }
    g_object_unref(context);
    g_object_unref(program);
  }
  g_object_unref(file);
  return outcome;
}

void onOpenFile(GtkButton* button, gpointer data) {
  noticeParts* parts = partsOf(static_cast<GtkWidget*>(data));
  // An empty Saved means the file was withheld or not saved, so a click does nothing.
  if (parts == nullptr || parts->Saved.empty()) return;
  std::string why;
  // Every outcome that does not open the file is logged with the path and shown in the message
  // line. noProgram also puts the saved-in folder in Detail so the file can be found; opened
  // clears an earlier message.
  switch (openWithItsProgram(GTK_WIDGET(button), parts->Saved, why)) {
    case openOutcome::opened:
      say(*parts, "", "");
      return;
    case openOutcome::gone:
      logLine("cannot open the download " + parts->Saved + ": it was moved or deleted");
      say(*parts, texts::fileGone, "");
      return;
    case openOutcome::noProgram:
      logLine("cannot open the download " + parts->Saved + ": no program opens " +
              (why.empty() ? "its type" : why));
      say(*parts, texts::noProgramForFile, texts::savedIn(parts->Folder));
      return;
    case openOutcome::failed:
      logLine("cannot open the download " + parts->Saved + ": " + why);
      say(*parts, texts::fileCannotOpen, "");
      return;
  }
}

void onOpenFolder(GtkButton* button, gpointer data) {
  noticeParts* parts = partsOf(static_cast<GtkWidget*>(data));
  if (parts == nullptr) return;
  std::string why;
  // The same mapping as onOpenFile, applied to the download folder.
  switch (openWithItsProgram(GTK_WIDGET(button), parts->Folder, why)) {
    case openOutcome::opened:
      say(*parts, "", "");
      return;
    case openOutcome::gone:
      logLine("cannot open the download folder " + parts->Folder + ": it is gone");
      say(*parts, texts::folderGone, "");
      return;
    case openOutcome::noProgram:
      logLine("cannot open the download folder " + parts->Folder + ": no program opens folders");
      say(*parts, texts::noProgramForFolders, texts::savedIn(parts->Folder));
      return;
    case openOutcome::failed:
      logLine("cannot open the download folder " + parts->Folder + ": " + why);
      say(*parts, texts::folderCannotOpen, "");
      return;
  }
}

// Escape in a notice gives the keyboard back to the page.
gboolean onNoticeKey(GtkWidget* card, GdkEventKey* event, gpointer) {
  // Only a plain Escape counts: any of the default modifier bits lets the key go on to other
  // handlers. TRUE stops the key once focus is on the window's View, and no window means the key
  // goes on.
  if (event->keyval != GDK_KEY_Escape ||
      (event->state & gtk_accelerator_get_default_mod_mask()) != 0) {
    return FALSE;
  }
  browserWindow* window = browserWindowOf(card);
  if (window == nullptr) return FALSE;
  gtk_widget_grab_focus(GTK_WIDGET(window->View));
  return TRUE;
}

void setState(noticeParts* parts, const char* state) {
  // The card carries at most one of "saved" and "failed", and a null state leaves neither.
  GtkStyleContext* style = gtk_widget_get_style_context(parts->Card);
  gtk_style_context_remove_class(style, "saved");
  gtk_style_context_remove_class(style, "failed");
  if (state != nullptr) gtk_style_context_add_class(style, state);
}

void showEnded(GtkWidget* notice, const char* state, const char* title, const std::string& name,
               const std::string& detail, const std::string& folder, const std::string& saved) {
  // Turns a running card into an ended one. Releasing Running means closing no longer cancels, and
  // makeRoomForOneMore may now remove the card. Open shows only when saved is non-empty, Open
  // folder always shows, progress hides, and Detail hides when empty.
  noticeParts* parts = partsOf(notice);
  if (parts == nullptr) return;
  parts->Saved = saved;
  gtk_widget_set_visible(parts->OpenFile, !saved.empty());
  nameCloseButton(parts->Close, false);
  nameForScreenReaders(parts->Card, std::string(title) + " " + plainLine(name));
  if (parts->Running != nullptr) {
    g_object_unref(parts->Running);
    parts->Running = nullptr;
  }
  parts->Folder = folder;
  setState(parts, state);
  setText(parts->Title, title);
  setText(parts->Name, name);
  setText(parts->Detail, detail);
  gtk_widget_set_visible(parts->Detail, !detail.empty());
  gtk_widget_hide(parts->Progress);
  gtk_widget_show(parts->OpenFolder);
}

void makeRoomForOneMore(GtkBox* notices) {
  // Works on a copy of the children taken first, oldest first in packing order, so destroying a
  // card does not change the walk. It destroys ended cards until fewer than mostNotices remain.
  // For example, with four cards where the first and third have ended, the first is destroyed and
  // the count drops to three; with four running cards none is removed and a fifth is added.
  GList* children = gtk_container_get_children(GTK_CONTAINER(notices));
  unsigned count = g_list_length(children);
  for (GList* item = children; item != nullptr && count >= mostNotices; item = item->next) {
    auto* notice = static_cast<GtkWidget*>(item->data);
    noticeParts* parts = partsOf(notice);
    if (parts != nullptr && parts->Running == nullptr) {
      gtk_widget_destroy(notice);
      --count;
    }
  }
  g_list_free(children);
}

std::string sizeText(guint64 bytes) {
  // GLib formats in decimal units, so 1500000 bytes reads "1.5 MB".
  gchar* text = g_format_size(bytes);
  std::string result = text;
  g_free(text);
  return result;
}

// A notice that says why the file is not offered for opening is a warning:
// it stays until the user closes it, as a failed one does.
void dismissUnlessWarning(GtkWidget* notice) {
  noticeParts* parts = partsOf(notice);
  // Saved is empty after withholdOpening, or for a card that was never saved, and then the card
  // stays. A card without parts is removed.
  if (parts != nullptr && parts->Saved.empty()) return;
  removeNotice(notice);
}

}  // namespace

GtkWidget* addDownloadNotice(browserWindow& window, WebKitDownload* download,
                             const std::string& name) {
  addStyleOnce(window.Run->NoticeStyleAdded);
  // The card keeps its own reference to the download in Running until showEnded or onClose
  // releases it.
  auto* parts = new noticeParts;
  parts->Running = WEBKIT_DOWNLOAD(g_object_ref(download));

  GtkWidget* card = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_style_context_add_class(gtk_widget_get_style_context(card), "corvane-download");
  parts->Card = card;
  // From here, destroying the card frees the parts. Callbacks receive the card, not the parts, and
  // look the parts up on each call.
  g_object_set_data_full(G_OBJECT(card), partsKey, parts, &freeParts);
  // Read out when it appears, as desktop notices are.
  AtkObject* accessible = gtk_widget_get_accessible(card);
  if (accessible != nullptr) atk_object_set_role(accessible, ATK_ROLE_NOTIFICATION);
  nameForScreenReaders(card, std::string(texts::downloadingTitle) + " " + plainLine(name));
  g_signal_connect(card, "key-press-event", G_CALLBACK(&onNoticeKey), nullptr);

  GtkWidget* head = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  parts->Title = textLine("title");
  setText(parts->Title, texts::downloadingTitle);
  GtkWidget* close = noticeButton("×");
  parts->Close = close;
  gtk_style_context_add_class(gtk_widget_get_style_context(close), "close");
  nameCloseButton(close, true);
  gtk_widget_set_valign(close, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(head), parts->Title, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(head), close, FALSE, FALSE, 0);

  parts->Name = textLine(nullptr);
  setText(parts->Name, name);
  parts->Source = textLine("detail");
  parts->Progress = gtk_progress_bar_new();
  nameForScreenReaders(parts->Progress, texts::downloadProgress);
  parts->Detail = textLine("detail");
  parts->Message = gtk_label_new(nullptr);
  gtk_label_set_xalign(GTK_LABEL(parts->Message), 0);
  gtk_label_set_line_wrap(GTK_LABEL(parts->Message), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(parts->Message), 40);
  GtkWidget* actions = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  parts->OpenFile = noticeButton(texts::openButton);
  parts->OpenFolder = noticeButton(texts::openFolderButton);
  gtk_box_pack_start(GTK_BOX(actions), parts->OpenFile, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(actions), parts->OpenFolder, FALSE, FALSE, 0);

  gtk_box_pack_start(GTK_BOX(card), head, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(card), parts->Name, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(card), parts->Source, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(card), parts->Progress, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(card), parts->Detail, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(card), parts->Message, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(card), actions, FALSE, FALSE, 0);
  // Signals are connected after the parts are attached, so partsOf never misses them inside a
  // callback.
  g_signal_connect(close, "clicked", G_CALLBACK(&onClose), card);
  g_signal_connect(parts->OpenFile, "clicked", G_CALLBACK(&onOpenFile), card);
  g_signal_connect(parts->OpenFolder, "clicked", G_CALLBACK(&onOpenFolder), card);

  // show_all, then hide the lines that say, showDownloadSource and showEnded show later.
  gtk_widget_show_all(card);
  gtk_widget_hide(parts->Message);
  gtk_widget_hide(parts->Source);
  gtk_widget_hide(parts->OpenFile);
  gtk_widget_hide(parts->OpenFolder);
  // Room is made before packing, so the new card is not counted and is never the one removed.
  makeRoomForOneMore(window.Notices);
  gtk_box_pack_start(window.Notices, card, FALSE, FALSE, 0);
  // removeNotice hides the box when it empties, so it is shown again for each new card.
  gtk_widget_show(GTK_WIDGET(window.Notices));
  return card;
}

void showDownloadSource(GtkWidget* notice, const std::string& origin) {
  noticeParts* parts = partsOf(notice);
  if (parts == nullptr) return;
  // Source stays hidden unless this is called.
  setText(parts->Source, texts::downloadFrom(plainLine(origin)));
  gtk_widget_show(parts->Source);
}

void showDownloadProgress(GtkWidget* notice, WebKitDownload* download) {
  noticeParts* parts = partsOf(notice);
  if (parts == nullptr) return;
  guint64 received = webkit_download_get_received_data_length(download);
  WebKitURIResponse* response = webkit_download_get_response(download);
  // The total comes from the response's content length. A missing response or an unknown length
  // gives 0, which switches the bar to pulsing with only the received size shown.
  guint64 total = response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
  if (total > 0) {
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(parts->Progress),
                                  webkit_download_get_estimated_progress(download));
    // For example, 1500000 of 3000000 bytes reads "1.5 MB / 3.0 MB", with the fraction taken from
    // WebKit's estimate.
    setText(parts->Detail, sizeText(received) + " / " + sizeText(total));
  } else {
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(parts->Progress));
    setText(parts->Detail, sizeText(received));
  }
}

void showDownloadSaved(GtkWidget* notice, const std::string& savedName, const std::string& folder) {
  // The Saved path is folder joined with savedName. An empty detail hides the Detail line.
  showEnded(notice, "saved", texts::downloadedTitle, savedName, std::string(), folder,
            joinPosixPath(folder, savedName));
  // The card is dismissed through dismissUnlessWarning, so a later withholdOpening keeps it on
  // screen.
  dismissWhenUnattended(notice, &dismissUnlessWarning);
}

void withholdOpening(GtkWidget* notice, const std::string& why) {
  noticeParts* parts = partsOf(notice);
  if (parts == nullptr) return;
  // Clearing Saved makes onOpenFile return early and makes dismissUnlessWarning keep the card.
  parts->Saved.clear();
  gtk_widget_hide(parts->OpenFile);
  say(*parts, why, "");
}

void showDownloadFailed(GtkWidget* notice, const std::string& reason, const std::string& folder) {
  noticeParts* parts = partsOf(notice);
  if (parts == nullptr) return;
  // The name is read back from the Name label, so the failed card keeps the name it showed while
  // running. The empty saved path hides Open.
  std::string name = gtk_label_get_text(GTK_LABEL(parts->Name));
  showEnded(notice, "failed", texts::downloadFailedTitle, name, reason, folder, std::string());
}

bool focusNewestNotice(browserWindow& window) {
  if (!gtk_widget_get_visible(GTK_WIDGET(window.Notices))) return false;
  // The newest card was packed last, so it is the last child.
  GList* notices = gtk_container_get_children(GTK_CONTAINER(window.Notices));
  GList* newest = g_list_last(notices);
  noticeParts* parts = newest != nullptr ? partsOf(static_cast<GtkWidget*>(newest->data)) : nullptr;
  g_list_free(notices);
  if (parts == nullptr) return false;
  // Tried in order Open, Open folder, Close. Close is never hidden here, so false comes from a
  // hidden box, an empty box, or a child without parts.
  for (GtkWidget* control : {parts->OpenFile, parts->OpenFolder, parts->Close}) {
    if (gtk_widget_get_visible(control)) {
      gtk_widget_grab_focus(control);
      return true;
    }
  }
  return false;
}

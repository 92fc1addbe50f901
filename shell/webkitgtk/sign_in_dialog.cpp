// Our dialog for HTTP authentication (Basic, Digest, NTLM) of a server or a
// proxy, in place of the engine's, which does not take the keyboard until it
// is clicked. It comes up over the window whose page asked, with the focus
// in its first field, so the name, Tab, the password and Enter sign in.
// Enter signs in, Escape cancels (the server's own refusal page stays). The
// answer holds for the run only; nothing is stored. Not modal: GTK drops a
// window manager's close of every other window while a modal dialog holds
// the input.
//
// A window shows one sign-in dialog at a time: the questions of further
// frames wait in turn, each brought up once the one before is answered, so
// a page cannot pile dialogs up nor make one keystroke answer several.
#include "shell/webkitgtk/sign_in_dialog.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <deque>
#include <string>

#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/registrable_domain.h"
#include "shell/webkitgtk/sign_in_rules.h"
#include "shell/webkitgtk/texts.h"

namespace {

struct signInAsk {
  WebKitAuthenticationRequest* Request = nullptr;
  GtkWidget* Name = nullptr;
  GtkWidget* Password = nullptr;
  bool Answered = false;
  signInQueue* Queue = nullptr;  // lives as long as the window's record
};

void showNextQuestion(signInQueue& queue);
signInQueue* existingQueueOf(GtkWindow* window);

// Holds a reference to the window, and so to its queue, until it runs.
gboolean showNextLater(gpointer data) {
  auto* window = static_cast<GtkWindow*>(data);
  signInQueue* queue = existingQueueOf(window);
  if (queue != nullptr && !queue->Closing) showNextQuestion(*queue);
  g_object_unref(window);
  return G_SOURCE_REMOVE;
}

// Certificates and Kerberos ask nothing a person types: the engine's way.
bool takesNameAndPassword(WebKitAuthenticationRequest* request) {
  switch (webkit_authentication_request_get_scheme(request)) {
    case WEBKIT_AUTHENTICATION_SCHEME_DEFAULT:
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC:
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST:
    case WEBKIT_AUTHENTICATION_SCHEME_HTML_FORM:
    case WEBKIT_AUTHENTICATION_SCHEME_NTLM:
      return true;
    default:
      return false;
  }
}

signInAsker askerOf(WebKitAuthenticationRequest* request, const browserWindow* window) {
  signInAsker asker;
  asker.Proxy = webkit_authentication_request_is_for_proxy(request) != FALSE;
  asker.Retry = webkit_authentication_request_is_retry(request) != FALSE;
  const char* host = webkit_authentication_request_get_host(request);
  asker.Host = host != nullptr ? host : "";
  asker.RegistrableDomain = registrableDomainOf(host);
  if (window != nullptr) asker.ServerHost = storedServerHost(*window);
  asker.Port = webkit_authentication_request_get_port(request);
  if (WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request)) {
    const char* scheme = webkit_security_origin_get_protocol(origin);
    asker.Scheme = scheme != nullptr ? scheme : "";
    webkit_security_origin_unref(origin);
  }
  return asker;
}

void onAnswered(GtkDialog* dialog, int response, gpointer data) {
  auto* ask = static_cast<signInAsk*>(data);
  if (response == GTK_RESPONSE_OK && !ask->Answered) {
    WebKitCredential* credential = webkit_credential_new(
        gtk_entry_get_text(GTK_ENTRY(ask->Name)), gtk_entry_get_text(GTK_ENTRY(ask->Password)),
        WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    webkit_authentication_request_authenticate(ask->Request, credential);
    webkit_credential_free(credential);
    ask->Answered = true;
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// The engine withdrew the question (the page went, another load began).
void onWithdrawn(WebKitAuthenticationRequest*, gpointer dialog) {
  auto* ask = static_cast<signInAsk*>(g_object_get_data(G_OBJECT(dialog), "corvane-sign-in"));
  if (ask != nullptr) ask->Answered = true;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// However the dialog went (cancelled, closed, or with its window), the
// engine gets its answer once. Without an answer the load goes on without
// credentials, so the server's own refusal page shows, as in browsers.
void onDialogGone(GtkWidget*, gpointer data) {
  auto* ask = static_cast<signInAsk*>(data);
  if (!ask->Answered) webkit_authentication_request_authenticate(ask->Request, nullptr);
  g_object_unref(ask->Request);
  signInQueue* queue = ask->Queue;
  delete ask;
  if (queue != nullptr) {
    queue->Showing = false;
    // Once this dialog's end is over: the next one comes up as a window of
    // its own, not inside another's destruction.
    if (!queue->Closing) g_idle_add(&showNextLater, g_object_ref(queue->Window));
  }
}

GtkWidget* textLabel(const std::string& text, bool bold) {
  GtkWidget* label = gtk_label_new(text.c_str());  // plain text, never markup
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 48);
  if (bold) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    pango_attr_list_unref(attributes);
  }
  return label;
}

// A field and its label, which names it for the keyboard (the mnemonic) and
// for screen readers.
GtkWidget* namedField(GtkGrid* grid, int row, const char* labelText, bool secret) {
  GtkWidget* label = gtk_label_new_with_mnemonic(labelText);
  gtk_label_set_xalign(GTK_LABEL(label), 1);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_widget_set_hexpand(entry, TRUE);
  if (secret) {
    gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
    gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_PASSWORD);
  }
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), entry);
  // The label's relation alone leaves the field itself without a name.
  nameForScreenReaders(entry, gtk_label_get_text(GTK_LABEL(label)));
  gtk_grid_attach(grid, label, 0, row, 1, 1);
  gtk_grid_attach(grid, entry, 1, row, 1, 1);
  return entry;
}

GtkWidget* makeDialog(GtkWindow* parent, const signInWording& wording, signInAsk& ask) {
  GtkWidget* dialog = gtk_dialog_new_with_buttons(
      wording.Title.c_str(), parent, GTK_DIALOG_DESTROY_WITH_PARENT, texts::cancelButton,
      GTK_RESPONSE_CANCEL, texts::signInButton, GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 12);
  int row = 0;
  gtk_grid_attach(GTK_GRID(grid), textLabel(wording.Heading, true), 0, row++, 2, 1);
  if (!wording.Notes.empty()) {
    gtk_grid_attach(GTK_GRID(grid), textLabel(wording.Notes, false), 0, row++, 2, 1);
  }
  ask.Name = namedField(GTK_GRID(grid), row++, texts::userNameField, false);
  ask.Password = namedField(GTK_GRID(grid), row++, texts::passwordField, true);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid, TRUE, TRUE, 0);
  return dialog;
}

void showQuestion(browserWindow* window, WebKitAuthenticationRequest* request, signInQueue* queue) {
  auto* ask = new signInAsk;
  ask->Request = WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request));
  ask->Queue = queue;
  if (queue != nullptr) queue->Showing = true;
  GtkWidget* dialog = makeDialog(window != nullptr ? window->Window : nullptr,
                                 signInWordingFor(askerOf(request, window)), *ask);
  // A name the engine proposes (an earlier answer, refused) is kept, chosen
  // whole, so typing replaces it.
  if (WebKitCredential* proposed = webkit_authentication_request_get_proposed_credential(request)) {
    const char* name = webkit_credential_get_username(proposed);
    if (name != nullptr) gtk_entry_set_text(GTK_ENTRY(ask->Name), name);
    webkit_credential_free(proposed);
  }
  g_object_set_data(G_OBJECT(dialog), "corvane-sign-in", ask);
  g_signal_connect(dialog, "response", G_CALLBACK(&onAnswered), ask);
  g_signal_connect(dialog, "destroy", G_CALLBACK(&onDialogGone), ask);
  g_signal_connect_object(request, "cancelled", G_CALLBACK(&onWithdrawn), dialog, GConnectFlags(0));
  gtk_widget_show_all(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
  gtk_widget_grab_focus(ask->Name);
}

// A waiting question the engine withdrew leaves the line.
void onWaitingWithdrawn(WebKitAuthenticationRequest* request, gpointer data) {
  auto* queue = static_cast<signInQueue*>(data);
  auto found = std::find(queue->Waiting.begin(), queue->Waiting.end(), request);
  if (found == queue->Waiting.end()) return;
  queue->Waiting.erase(found);
  g_signal_handlers_disconnect_by_data(request, queue);
  g_object_unref(request);
}

void showNextQuestion(signInQueue& queue) {
  if (queue.Showing || queue.Waiting.empty()) return;
  WebKitAuthenticationRequest* request = queue.Waiting.front();
  queue.Waiting.pop_front();
  g_signal_handlers_disconnect_by_data(request, &queue);
  showQuestion(browserWindowOf(GTK_WIDGET(queue.Window)), request, &queue);
  g_object_unref(request);
}

// The window is going: the waiting questions get no credentials, as a
// cancelled dialog gives none.
void onWindowGoing(GtkWidget*, gpointer data) {
  auto* queue = static_cast<signInQueue*>(data);
  queue->Closing = true;
  while (!queue->Waiting.empty()) {
    WebKitAuthenticationRequest* request = queue->Waiting.front();
    queue->Waiting.pop_front();
    g_signal_handlers_disconnect_by_data(request, queue);
    webkit_authentication_request_authenticate(request, nullptr);
    g_object_unref(request);
  }
}

signInQueue* existingQueueOf(GtkWindow* window) {
  browserWindow* record = browserWindowOf(GTK_WIDGET(window));
  return record != nullptr ? record->SignIn.get() : nullptr;
}

signInQueue* queueOf(browserWindow& window) {
  if (window.SignIn == nullptr) {
    window.SignIn = std::make_unique<signInQueue>();
    window.SignIn->Window = window.Window;
    g_signal_connect(window.Window, "destroy", G_CALLBACK(&onWindowGoing), window.SignIn.get());
  }
  return window.SignIn.get();
}

gboolean onAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer) {
  if (!takesNameAndPassword(request)) return FALSE;
  browserWindow* window = browserWindowOfView(view);
  signInQueue* queue = window != nullptr ? queueOf(*window) : nullptr;
  if (queue != nullptr && (queue->Showing || queue->Closing)) {
    if (queue->Closing) return FALSE;
    queue->Waiting.push_back(WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request)));
    g_signal_connect(request, "cancelled", G_CALLBACK(&onWaitingWithdrawn), queue);
    return TRUE;
  }
  showQuestion(window, request, queue);
  return TRUE;
}

}  // namespace

void attachSignIn(browserWindow& window) {
  g_signal_connect(window.View, "authenticate", G_CALLBACK(&onAuthenticate), nullptr);
}

// Permission requests of pages, asked of the user. Each request gets a
// dialog over the window that asked, naming the page's origin and what it
// wants; the answer holds for that origin and kind for the rest of the run
// (in memory only). Closing the dialog without an answer refuses this one
// request and is not remembered: the page may ask again. The dialogs do not
// block: the request is kept and answered when the user answers, and a
// request asked again while its dialog is up waits for that dialog.
#include "shell/webkitgtk/permissions.h"

#include <optional>
#include <string>

#include "base/url.h"
#include "shell/webkitgtk/browser_run.h"
#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/notifications.h"
#include "shell/webkitgtk/permission_rules.h"
#include "shell/webkitgtk/texts.h"

namespace {

struct openDialog {
  permissionRun* Run = nullptr;
  std::string Origin;
  permissionQuestion Question;
  std::optional<bool> Answer;  // none until a button is pressed
};

std::string textOf(const char* text) { return text != nullptr ? text : ""; }

permissionQuestion mediaQuestion(WebKitUserMediaPermissionRequest* request) {
  permissionQuestion question;
  if (webkit_user_media_permission_is_for_display_device(request)) {
    question.Kinds.push_back(permissionKind::screen);
  } else if (webkit_user_media_permission_is_for_video_device(request)) {
    question.Kinds.push_back(permissionKind::camera);
  }
  if (webkit_user_media_permission_is_for_audio_device(request)) {
    question.Kinds.push_back(permissionKind::microphone);
  }
  if (question.Kinds.empty()) {
    question.Kinds.push_back(permissionKind::unknown);
    question.Detail = G_OBJECT_TYPE_NAME(request);
  }
  return question;
}

permissionQuestion questionOf(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    return {{permissionKind::notifications}, ""};
  }
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    return {{permissionKind::geolocation}, ""};
  }
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    return mediaQuestion(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
  }
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    return {{permissionKind::clipboardRead}, ""};
  }
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    return {{permissionKind::deviceInfo}, ""};
  }
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
    return {{permissionKind::pointerLock}, ""};
  }
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) {
    return {{permissionKind::mediaKeys},
            textOf(webkit_media_key_system_permission_get_name(
                WEBKIT_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)))};
  }
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
    return {{permissionKind::websiteData},
            textOf(webkit_website_data_access_permission_request_get_requesting_domain(
                WEBKIT_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)))};
  }
  if (WEBKIT_IS_INSTALL_MISSING_MEDIA_PLUGINS_PERMISSION_REQUEST(request)) {
    return {{permissionKind::mediaPlugins},
            textOf(webkit_install_missing_media_plugins_permission_request_get_description(
                WEBKIT_INSTALL_MISSING_MEDIA_PLUGINS_PERMISSION_REQUEST(request)))};
  }
  return {{permissionKind::unknown}, G_OBJECT_TYPE_NAME(request)};
}

// The origin of the document on screen, as its load committed: the view's
// address already names a page it has only started to load.
std::string committedOrigin(const browserWindow* window) {
  return window != nullptr ? browserOrigin(window->Page.CommittedAddress) : std::string();
}

void answerRequest(WebKitPermissionRequest* request, bool allowed) {
  if (allowed) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
}

GList* securityOrigins(const std::vector<std::string>& origins) {
  GList* list = nullptr;
  for (const auto& origin : origins) {
    list = g_list_prepend(list, webkit_security_origin_new_for_uri(origin.c_str()));
  }
  return list;
}

// Web processes started later (another site's page) learn the answers given
// so far, so Notification.permission tells them without a request.
void onInitializeNotificationPermissions(WebKitWebContext* context, gpointer data) {
  const permissionMemory& answers = static_cast<permissionRun*>(data)->Answers;
  GList* allowed = securityOrigins(answers.originsAnswered(permissionKind::notifications, true));
  GList* refused = securityOrigins(answers.originsAnswered(permissionKind::notifications, false));
  webkit_web_context_initialize_notification_permissions(context, allowed, refused);
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(&webkit_security_origin_unref));
  g_list_free_full(refused, reinterpret_cast<GDestroyNotify>(&webkit_security_origin_unref));
}

void onPermissionAnswered(GtkDialog* dialog, int response, gpointer data) {
  auto* open = static_cast<openDialog*>(data);
  if (response == GTK_RESPONSE_ACCEPT) open->Answer = true;
  if (response == GTK_RESPONSE_REJECT) open->Answer = false;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Every request waiting on the dialog is answered here, however it went:
// by a button, closed, or taken down with its window.
void onPermissionDialogGone(GtkWidget*, gpointer data) {
  auto* open = static_cast<openDialog*>(data);
  permissionRun& run = *open->Run;
  if (open->Answer) run.Answers.remember(open->Origin, open->Question, *open->Answer);
  bool allowed = open->Answer.value_or(false);
  auto& requests = run.Waiting;
  for (unsigned long number : run.Up.finish(open->Origin, open->Question)) {
    auto found = requests.find(number);
    if (found == requests.end()) continue;
    answerRequest(found->second, allowed);
    g_object_unref(found->second);
    requests.erase(found);
  }
  delete open;
}

void showPermissionDialog(GtkWindow* parent, openDialog* open) {
  // Plain text, never markup: the origin and details come from the page.
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                             GTK_BUTTONS_NONE, "%s", originText(open->Origin).c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                           questionText(open->Question).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), dialogTitle(open->Question).c_str());
  // GTK names a question dialog "Question"; a screen reader reads what it asks.
  nameForScreenReaders(dialog, dialogTitle(open->Question));
  gtk_dialog_add_button(GTK_DIALOG(dialog), texts::denyButton, GTK_RESPONSE_REJECT);
  gtk_dialog_add_button(GTK_DIALOG(dialog), texts::allowButton, GTK_RESPONSE_ACCEPT);
  // Enter does not give anything away.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  g_signal_connect(dialog, "response", G_CALLBACK(&onPermissionAnswered), open);
  g_signal_connect(dialog, "destroy", G_CALLBACK(&onPermissionDialogGone), open);
  gtk_window_present(GTK_WINDOW(dialog));
}

gboolean onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  permissionRun& run = *static_cast<permissionRun*>(data);
  browserWindow* window = browserWindowOfView(view);
  std::string origin = committedOrigin(window);
  permissionQuestion question = questionOf(request);
  if (std::optional<bool> answer = run.Answers.answerFor(origin, question)) {
    answerRequest(request, *answer);
    return TRUE;
  }
  unsigned long number = ++run.LastNumber;
  run.Waiting[number] = WEBKIT_PERMISSION_REQUEST(g_object_ref(request));
  if (run.Up.join(origin, question, number)) return TRUE;
  showPermissionDialog(window != nullptr ? window->Window : nullptr,
                       new openDialog{&run, origin, question, std::nullopt});
  return TRUE;
}

// navigator.permissions.query() tells what this run's answers say; what was
// not answered yet is left to the engine.
gboolean onQueryPermissionState(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer data) {
  permissionKind kind = kindOfPermissionName(textOf(webkit_permission_state_query_get_name(query)));
  if (kind == permissionKind::unknown) return FALSE;
  gchar* originString =
      webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query));
  std::string origin = browserOrigin(textOf(originString));
  g_free(originString);
  std::optional<bool> answer =
      static_cast<permissionRun*>(data)->Answers.answerFor(origin, {{kind}, ""});
  if (!answer) return FALSE;
  webkit_permission_state_query_finish(
      query, *answer ? WEBKIT_PERMISSION_STATE_GRANTED : WEBKIT_PERMISSION_STATE_DENIED);
  return TRUE;
}

// What getUserMedia needs besides the answer: the media stream machinery.
void enablePermissionFeatures(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_media_stream(settings, TRUE);
}

}  // namespace

void attachPermissionPrompts(browserWindow& window) {
  enablePermissionFeatures(window.View);
  attachDesktopNotifications(window);
  permissionRun* run = &window.Run->Permissions;
  g_signal_connect(window.View, "permission-request", G_CALLBACK(&onPermissionRequest), run);
  g_signal_connect(window.View, "query-permission-state", G_CALLBACK(&onQueryPermissionState), run);
}

void attachNotificationPermissions(WebKitWebContext* context, browserRun& run) {
  g_signal_connect(context, "initialize-notification-permissions",
                   G_CALLBACK(&onInitializeNotificationPermissions), &run.Permissions);
}

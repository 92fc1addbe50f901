// Tells the window which of its gestures the page left alone. The watching
// script runs in a script world of its own: the page can neither see it
// nor post what it posts. Its listener on the window, first in the capture
// phase, adds one more for the same event, which runs last in the bubble
// phase, after the page's own: there the page's choice is made, and where
// the page left the event, the script takes it, so the engine does not
// scroll with it. A page that stops the event on its way is read once the
// event is over.
#include "shell/webkitgtk/page_first.h"

#include <string>

#include "base/log.h"
#include "base/template_fill.h"
#include "pages/webkitgtk/page_resources.h"
#include "shell/webkitgtk/browser_run.h"

namespace {

constexpr const char* worldName = "corvane-page-first";
constexpr const char* handlerName = "corvanePageFirst";
constexpr const char* watchedKey = "corvane-page-first-watched";

gint64 lastGestureOf(const browserWindow* window) { return window->LastPageGesture; }

// The manager is shared by the main window and the popups it opened; the
// gesture came to the view of those that got one last.
browserWindow* windowOfLastGesture(const browserRun& run, WebKitUserContentManager* manager) {
  browserWindow* found = nullptr;
  for (browserWindow* window : run.Windows) {
    if (webkit_web_view_get_user_content_manager(window->View) != manager) continue;
    if (lastGestureOf(window) == 0) continue;
    if (found == nullptr || lastGestureOf(window) > lastGestureOf(found)) found = window;
  }
  return found;
}

void onWatchMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                    gpointer run) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (value == nullptr || !jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  std::string said = text != nullptr ? text : "";
  g_free(text);
  browserWindow* window = windowOfLastGesture(*static_cast<browserRun*>(run), manager);
  if (window == nullptr || said.size() < 2) return;
  bool taken = said.back() == '1';
  said.pop_back();
  if (said == "back") {
    pageAnswered(*window, pageGesture::back, taken);
  } else if (said == "forward") {
    pageAnswered(*window, pageGesture::forward, taken);
  } else if (said == "wheel") {
    pageAnswered(*window, pageGesture::zoomWheel, taken);
  }
}

}  // namespace

void watchPageFirst(browserWindow& window) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(window.View);
  if (manager == nullptr || g_object_get_data(G_OBJECT(manager), watchedKey) != nullptr) return;
  g_object_set_data(G_OBJECT(manager), watchedKey, GINT_TO_POINTER(1));
  std::string signal = std::string("script-message-received::") + handlerName;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(&onWatchMessage), window.Run);
  if (!webkit_user_content_manager_register_script_message_handler_in_world(manager, handlerName,
                                                                            worldName)) {
    logLine("cannot watch the page's keys: the page keeps Alt+arrows and Ctrl+wheel");
    return;
  }
  const templateValue values[] = {{"HANDLER", handlerName}};
  std::string source = fillTemplate(pageFirstTemplate(), values);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, worldName, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void notePageGesture(browserWindow& window) { window.LastPageGesture = g_get_monotonic_time(); }

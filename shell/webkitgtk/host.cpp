// The host window on GTK 3 and WebKitGTK 4.1: the Linux port of the shell.
// One top-level window whose only child is the web view; the GLib main loop
// is the message loop, and the dispatch queue is drained from an idle source.
#include "shell/host.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include "base/json.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/random_token.h"
#include "base/template_fill.h"
#include "base/url.h"
#include "bridge/bridge.h"
#include "bridge/popup_guard.h"
#include "pages/webkitgtk/page_resources.h"
#include "resources/icons.h"
#include "shell/webkitgtk/browser_run.h"
#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/downloads.h"
#include "shell/webkitgtk/drawing_path.h"
#include "shell/webkitgtk/permissions.h"
#include "shell/webkitgtk/sandbox.h"
#include "shell/webkitgtk/screen_fit.h"
#include "shell/webkitgtk/single_instance.h"
#include "shell/webkitgtk/zoom_memory.h"

namespace {

// The name under which pages reach window.webkit.messageHandlers.
constexpr const char* messageHandlerName = "corvane";

// The names of the functions by which the host hands a web message to the
// page and runs a reply in it; each acts only in the document named.
constexpr const char* deliveryFunctionName = "__corvaneWebMessage";
constexpr const char* replyFunctionName = "__corvaneReply";

// A document's name: 32 hexadecimal digits, drawn by the channel script.
constexpr std::size_t documentNameLength = 32;

// The page-side channel (pages/webkitgtk/channel.js). The address the
// document gives is only a second check beside the host's own record (see
// onLoadChanged): document.open() can make it about:blank. The name is no
// secret of the host's: it only lets the echo and the reply of a message
// act in the document that sent it, and in no later one; a page that lies
// about it misleads only itself.
std::string channelScript(const std::string& token) {
  std::string tokenText = jsonStringContent(token);
  const templateValue values[] = {{"HANDLER", messageHandlerName},
                                  {"TOKEN", tokenText},
                                  {"DELIVER", deliveryFunctionName},
                                  {"REPLY", replyFunctionName}};
  return fillTemplate(channelScriptTemplate(), values);
}

// The title bar and taskbar icons: the same four PNGs as the Windows icon
// group, built into the program, so the window manager picks its size.
void setWindowIcons(GtkWindow* window) {
  GList* icons = nullptr;
  for (std::string_view png : windowIconPngs()) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()),
                                           png.size(), nullptr);
    // Closed even after a failed write, as the loader requires.
    bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* image = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (image != nullptr) {
      icons = g_list_append(icons, g_object_ref(image));
    } else {
      logLine("cannot read a window icon image");
    }
    g_object_unref(loader);
  }
  gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

struct gtkHost final : host, pageHost {
  // First, so it goes last: the windows and their concerns use it to the end.
  browserRun Run;
  GtkWindow* Window = nullptr;
  WebKitWebView* View = nullptr;
  WebKitUserContentManager* Scripts = nullptr;
  GMainLoop* Loop = nullptr;
  std::string Token;
  // The main window's record, whose Page says what the host itself knows of
  // the document that sends; null once the window is gone.
  browserWindow* Record = nullptr;
  // The name the top-level document on screen gave itself (channelScript).
  std::string CurrentDocument;
  // The stored server's host, as this window was last sent there: what
  // decides which new windows stay in the program.
  std::string ServerAddress;
  std::atomic<bool> WakePending{false};
  // Cancelled with the host, so no answer of the engine reaches it after.
  GCancellable* Evaluations = g_cancellable_new();
  GdkGeometry Limits{};
  int LimitHints = 0;

  ~gtkHost() override {
    // Nothing queued may run once the loop is over.
    while (g_idle_remove_by_data(this)) {
    }
    g_cancellable_cancel(Evaluations);
    g_object_unref(Evaluations);
    if (Window != nullptr) {
      g_signal_handlers_disconnect_by_data(Window, this);
      gtk_widget_destroy(GTK_WIDGET(Window));
    }
    if (Scripts != nullptr) {
      g_signal_handlers_disconnect_by_data(Scripts, this);
      g_object_unref(Scripts);
    }
    g_main_loop_unref(Loop);
  }

  void setSize(int width, int height, sizeHint) override {
    if (Window == nullptr) return;
    Limits.min_width = width;
    Limits.min_height = height;
    LimitHints |= GDK_HINT_MIN_SIZE;
    applySizeLimits(Window, Limits, LimitHints);
  }

  void navigate(const std::string& url) override {
    if (View == nullptr) return;
    ServerAddress = url;
    webkit_web_view_load_uri(View, url.c_str());
  }

  // Based on the shell's own address, so the document has an origin of its
  // own and no other page can read the key in it (browser_window.h).
  void showPageText(const std::string& html) override {
    if (View != nullptr) webkit_web_view_load_html(View, html.c_str(), shellPageBase);
  }

  // Like WebView2's document-created scripts, a user script added now runs
  // from the next document on, not in the one already loaded.
  void addDocumentCreationScript(const std::string& script) override {
    if (Scripts == nullptr) return;
    WebKitUserScript* userScript =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(Scripts, userScript);
    webkit_user_script_unref(userScript);
  }

  // WebKit runs the main view's user scripts in popups too; how a popup's
  // document is told: pages/webkitgtk/popup_test.js.
  std::string popupDocumentTest() override {
    std::string mark = jsonStringContent(popupUserAgentMark);
    const templateValue values[] = {{"POPUP_MARK", mark}};
    return fillTemplate(popupTestTemplate(), values);
  }

  std::string currentDocument() override { return CurrentDocument; }

  // The document may have been replaced between the host's last news of it
  // and the script's arrival: the document's own function runs it only
  // where the name is its own, and says whether it did.
  void runScript(const std::string& script, const std::string& document) override {
    // A reply that finds no entry of its call stops, as it would unwrapped;
    // it ran in its document all the same.
    const templateValue values[] = {{"SCRIPT", script}};
    evaluateInDocument(replyFunctionName, fillTemplate(replyFunctionTemplate(), values), document);
  }

  // A message that was not a string has nothing to echo; it is left out.
  void postWebMessage(const std::optional<std::string>& text,
                      const std::string& document) override {
    if (text) evaluateInDocument(deliveryFunctionName, writeJsonString(*text), document);
  }

  struct evaluation {
    gtkHost* Host;
    std::string Document;
  };

  void evaluateInDocument(const char* function, const std::string& argument,
                          const std::string& document) {
    if (View == nullptr) return;
    std::string named = jsonStringContent(document);
    const templateValue values[] = {
        {"FUNCTION", function}, {"DOCUMENT", named}, {"ARGUMENT", argument}};
    std::string script = fillTemplate(inDocumentTemplate(), values);
    webkit_web_view_evaluate_javascript(View, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, Evaluations, &gtkHost::onEvaluated,
                                        new evaluation{this, document});
  }

  // Not run in the document named: it had gone when the script came.
  static void onEvaluated(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<evaluation> asked(static_cast<evaluation*>(data));
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    if (cancelled) return;  // the host is going
    bool ran = value != nullptr && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
    if (value != nullptr) g_object_unref(value);
    if (!ran) countDroppedForGoneDocument(*asked->Host->Run.PageBridge, asked->Document);
  }

  // One idle source at a time is enough: it is armed again by the first
  // wake after it started draining, so nothing queued is left waiting.
  void wakeUiThread() override {
    if (WakePending.exchange(true)) return;
    g_idle_add_full(G_PRIORITY_DEFAULT, &gtkHost::onWake, this, nullptr);
  }

  // Shown only now, after the first navigation was asked for (createHost).
  // Signals of that load come from the loop, so nothing is missed.
  void run() override {
    if (Window == nullptr) return;
    if (!gtk_widget_get_visible(GTK_WIDGET(Window))) showWindow();
    g_main_loop_run(Loop);
  }

  void showWindow() {
    setWindowIcons(Window);
    gtk_widget_show(GTK_WIDGET(Window));
    // Focus goes into the page once the window is active (onActiveChanged);
    // asked here too, for a window manager that activates no window.
    if (View != nullptr) gtk_widget_grab_focus(GTK_WIDGET(View));
  }

  void destroy() override {
    if (Window != nullptr) gtk_window_close(Window);
  }

  static gboolean onWake(gpointer data) {
    auto* self = static_cast<gtkHost*>(data);
    self->WakePending.store(false);
    drainQueue(*self->Run.PageBridge);
    return G_SOURCE_REMOVE;
  }

  static void onDestroyed(GtkWidget*, gpointer data) {
    auto* self = static_cast<gtkHost*>(data);
    self->Window = nullptr;
    self->View = nullptr;
    self->Record = nullptr;
    g_main_loop_quit(self->Loop);
  }

  static void onActiveChanged(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<gtkHost*>(data);
    if (self->Window == nullptr || self->View == nullptr) return;
    if (gtk_window_is_active(self->Window)) gtk_widget_grab_focus(GTK_WIDGET(self->View));
  }

  static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer data) {
    auto* self = static_cast<gtkHost*>(data);
    webMessage message;
    bool announcesDocument = false;
    if (!self->readChannelPost(webkit_javascript_result_get_js_value(result), message,
                               announcesDocument)) {
      logLine("dropped a web message that did not come from the top-level document");
      return;
    }
    // A new document comes on screen: it tells its name before any of its
    // own script runs.
    if (announcesDocument) {
      self->CurrentDocument = message.Document;
      return;
    }
    handleWebMessage(*self->Run.PageBridge, message);
  }

  bool readChannelPost(JSCValue* value, webMessage& message, bool& announcesDocument) const {
    if (value == nullptr || !jsc_value_is_string(value)) return false;
    // As bytes, so a NUL inside the text survives.
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string post(data != nullptr ? data : "", size);
    g_bytes_unref(bytes);
    if (post.size() <= Token.size() || post.compare(0, Token.size(), Token) != 0) return false;
    char kind = post[Token.size()];
    std::size_t nameStart = Token.size() + 1;
    std::size_t urlStart = nameStart + documentNameLength;
    std::size_t lineEnd = post.find('\n', nameStart);
    if ((kind != 's' && kind != 'n' && kind != 'd') || lineEnd == std::string::npos ||
        lineEnd < urlStart) {
      return false;
    }
    announcesDocument = kind == 'd';
    message.Document = post.substr(nameStart, documentNameLength);
    // The view's URI already names a page it has only started to load, while
    // the document on screen, perhaps of another site, still calls: the
    // address counts from its commit on.
    message.SourceUrl = Record != nullptr ? Record->Page.CommittedAddress : std::string();
    message.ReportedUrl = post.substr(urlStart, lineEnd - urlStart);
    if (kind == 's') message.Text = post.substr(lineEnd + 1);
    return true;
  }
};

// Its own context, so cache, cookies and local storage live in the profile
// folder and nowhere else.
WebKitWebContext* profileContext(const std::string& folder, browserRun& run) {
  std::string cache = joinPosixPath(folder, "cache");
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", folder.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // The shell's pages: out of every other page's reach, and no page may
  // show one (browser_window.h).
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_no_access(security, shellPageScheme);
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, shellPageScheme);
  enableWebSandbox(context);
  attachDownloads(context, run);
  attachNotificationPermissions(context, run);
  return context;
}

// The cookie store in the profile folder. Reaching the cookie manager
// starts the engine's network process, so this waits for the sandbox trial.
void keepCookiesIn(WebKitWebContext* context, const std::string& folder) {
  std::string cookies = joinPosixPath(folder, "cookies.sqlite");
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context),
                                               cookies.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
}

// Asks the engine's network process to look up the server's name now, so
// the answer is there when the first request goes out.
void startReaching(WebKitWebContext* context, const std::string& address) {
  std::string name = comparableHost(address);
  if (!name.empty()) webkit_web_context_prefetch_dns(context, name.c_str());
}

// Takes the caller's reference to the context; the view keeps its own. No
// developer tools, ever (browser_window.cpp refuses the context menu too).
WebKitWebView* createWebView(WebKitWebContext* context, WebKitUserContentManager* scripts,
                             drawingPathChoice& drawing) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  applyDrawingPath(drawing, settings);
  GObject* view =
      G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                            scripts, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(context);
  if (view == nullptr || !WEBKIT_IS_WEB_VIEW(view)) return nullptr;
  return WEBKIT_WEB_VIEW(view);
}

}  // namespace

const char* hostPlatformName() { return "linux"; }

// The engine's own set-up (the context, the view) comes first, with the
// sandbox trial running beside it; the engine starts no process before the
// trial has passed, and no window is made before it. The window is built
// around the view but shown only by run(), after the first navigation has
// been asked for, so the engine's processes start while the toolkit maps
// and draws the window.
std::unique_ptr<host> createHost(const hostSettings& settings, pageBridge& bridge) {
  if (!gtk_init_check(nullptr, nullptr)) {
    logLine("cannot open a display: set DISPLAY or WAYLAND_DISPLAY");
    std::exit(1);
  }
  std::future<std::string> sandboxTrial = startSandboxTrial();
  auto window = std::make_unique<gtkHost>();
  startDrawingPathChoice(window->Run.DrawingPath);
  window->Loop = g_main_loop_new(nullptr, FALSE);
  window->Run.PageBridge = &bridge;
  connectHost(bridge, *window);
  // WebKitGTK exposes script message handlers to every frame, iframes of
  // other sites included. Only the top-level document gets the channel
  // script, which keeps this run's token in a closure, so a message without
  // it did not come through the channel and is dropped.
  window->Token = randomHexToken();

  // The context is the engine's longest step here (it probes the display's
  // graphics), long enough for the trial to end beside it.
  WebKitWebContext* context = profileContext(settings.ProfileFolder, window->Run);
  requireWebSandbox(sandboxTrial);
  keepCookiesIn(context, settings.ProfileFolder);
  keepZoomLevelsIn(window->Run, settings.ProfileFolder);
  startReaching(context, settings.FirstAddress);
  window->Scripts = webkit_user_content_manager_new();
  WebKitWebView* view = createWebView(context, window->Scripts, window->Run.DrawingPath);
  if (view == nullptr) {
    logLine("the engine made no web view");
    return nullptr;
  }
  g_object_ref_sink(view);  // owned here until the window holds it

  window->Window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window->Window, settings.Title.c_str());
  // GTK sizes the window itself; a window manager's frame, where one is
  // drawn around it, comes on top.
  fitWindowToScreen(window->Window, settings.Width, settings.Height);
  g_signal_connect(window->Window, "destroy", G_CALLBACK(&gtkHost::onDestroyed), window.get());
  g_signal_connect(window->Window, "notify::is-active", G_CALLBACK(&gtkHost::onActiveChanged),
                   window.get());
  window->View = view;
  browserWindow* parts =
      makeBrowserWindow(window->Run, window->Window, view, true, &window->ServerAddress);
  g_object_unref(view);  // the window's container holds it now
  window->Record = parts;
  attachWindowConcerns(*parts);
  answerLaterStarts(bridge, window->Window);
  // Connected before the name is registered, so no message is missed.
  std::string signal = std::string("script-message-received::") + messageHandlerName;
  g_signal_connect(window->Scripts, signal.c_str(), G_CALLBACK(&gtkHost::onScriptMessage),
                   window.get());
  if (!webkit_user_content_manager_register_script_message_handler(window->Scripts,
                                                                   messageHandlerName)) {
    logLine("cannot register the page message handler");
    std::exit(1);
  }
  gtk_widget_show(GTK_WIDGET(view));
  // The channel stands aside in popups as the page functions do.
  window->addDocumentCreationScript(
      outsidePopups(channelScript(window->Token), window->popupDocumentTest()));
  return window;
}

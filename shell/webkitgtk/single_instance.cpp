// One run of the program per user session and data folder: the desktop's
// usual way, a unique name on the session bus (GApplication). Two runs on
// one browser profile would each keep their own cookies and storage and
// overwrite each other's at the end, so a later start hands its request to
// the run that holds the name and ends: the running window comes to the
// front, on the setup page when the start asked for it. Without a session
// bus every start runs on its own, as before.
#include "shell/webkitgtk/single_instance.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <string>

#include "base/log.h"
#include "bridge/bridge.h"
#include "shell/host.h"
#include "shell/webkitgtk/browser_window.h"

namespace {

constexpr const char* changeServerAction = "change-server";

// The run that holds the name, once its window is there.
struct sessionRun {
  GApplication* Application = nullptr;
  pageBridge* Bridge = nullptr;
  GtkWindow* Window = nullptr;  // weak: cleared when the window goes
};

sessionRun& thisRun() {
  static sessionRun run;
  return run;
}

// A name per data folder, so a run on another folder (make run's
// temporary one, a second profile) stays a run of its own.
std::string applicationIdFor(const std::string& profileFolder) {
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, profileFolder.c_str(), -1);
  std::string id = std::string("org.corvane.Corvane.d") + std::string(digest).substr(0, 16);
  g_free(digest);
  return id;
}

// The later start came from the user, so the window may take the focus
// from whatever has it; the server's time stands for that start's, which
// the window manager's focus-stealing rule would otherwise weigh against.
void bringToFront(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  guint32 time = GDK_CURRENT_TIME;
  if (surface != nullptr && GDK_IS_X11_WINDOW(surface)) time = gdk_x11_get_server_time(surface);
  gtk_window_present_with_time(window, time);
}

void onActivate(GApplication*, gpointer) {
  sessionRun& run = thisRun();
  if (run.Window != nullptr) bringToFront(run.Window);
}

void onChangeServer(GSimpleAction*, GVariant*, gpointer) {
  sessionRun& run = thisRun();
  if (run.Bridge == nullptr || run.Window == nullptr) return;
  queueChangeServer(*run.Bridge);
  bringToFront(run.Window);
}

GApplication* makeApplication(const std::string& profileFolder) {
  std::string id = applicationIdFor(profileFolder);
  GApplication* application = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  GSimpleAction* changeServer = g_simple_action_new(changeServerAction, nullptr);
  g_signal_connect(changeServer, "activate", G_CALLBACK(&onChangeServer), nullptr);
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(changeServer));
  g_object_unref(changeServer);
  g_signal_connect(application, "activate", G_CALLBACK(&onActivate), nullptr);
  return application;
}

}  // namespace

bool handedToRunningProgram(const startOptions& options, const std::string& profileFolder) {
  GApplication* application = makeApplication(profileFolder);
  GError* error = nullptr;
  // Without a session bus GLib registers the run as one of its own.
  if (!g_application_register(application, nullptr, &error)) {
    logLine(std::string("runs on its own: cannot take the program's name on the session bus: ") +
            (error != nullptr ? error->message : "no reason given"));
    g_clear_error(&error);
    g_object_unref(application);
    return false;
  }
  if (!g_application_get_is_remote(application)) {
    thisRun().Application = application;  // held for the whole run
    return false;
  }
  if (options.ChangeServer) {
    g_action_group_activate_action(G_ACTION_GROUP(application), changeServerAction, nullptr);
  } else {
    g_application_activate(application);
  }
  // The request is on its way before this run ends.
  GDBusConnection* bus = g_application_get_dbus_connection(application);
  if (bus != nullptr && !g_dbus_connection_flush_sync(bus, nullptr, &error)) {
    logLine(std::string("cannot hand the start to the running program: ") +
            (error != nullptr ? error->message : "no reason given"));
    g_clear_error(&error);
  }
  logLine("handed the start to the program already running in this session");
  g_object_unref(application);
  return true;
}

void answerLaterStarts(pageBridge& bridge, GtkWindow* mainWindow) {
  sessionRun& run = thisRun();
  run.Bridge = &bridge;
  run.Window = mainWindow;
  g_object_add_weak_pointer(G_OBJECT(mainWindow), reinterpret_cast<gpointer*>(&run.Window));
}

// Notifications of pages (once allowed), shown by the desktop's notification
// service, org.freedesktop.Notifications on the session bus. The engine's own
// handler hands the page's body to the service as it is, which a service that
// reads markup renders; here the body is escaped for such a service, a click
// reaches the page and brings its window forward, and a notification the
// page or the desktop closes is closed on the other side too.
#include "shell/webkitgtk/notifications.h"

#include <string>

#include "base/log.h"
#include "base/text.h"
#include "shell/webkitgtk/browser_run.h"
#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/permission_rules.h"
#include "shell/webkitgtk/texts.h"

namespace {

constexpr const char* serviceName = "org.freedesktop.Notifications";
constexpr const char* servicePath = "/org/freedesktop/Notifications";
constexpr const char* serviceInterface = "org.freedesktop.Notifications";
constexpr int callTimeoutMs = 5000;

// A page's notification and the window that showed it: on its way to the
// desktop, then there until either side closes it.
}  // namespace

struct notifyCall {
  notificationService* Service = nullptr;      // the run's
  WebKitNotification* Notification = nullptr;  // a reference
  GtkWindow* Window = nullptr;                 // weak: cleared when the window goes
};

namespace {

notifyCall* newNotifyCall(notificationService& desktop, WebKitNotification* notification,
                          GtkWindow* window) {
  auto* call = new notifyCall;
  call->Service = &desktop;
  call->Notification = WEBKIT_NOTIFICATION(g_object_ref(notification));
  call->Window = window;
  if (window != nullptr) {
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&call->Window));
  }
  return call;
}

void freeNotifyCall(notifyCall* call) {
  if (call->Window != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(call->Window),
                                 reinterpret_cast<gpointer*>(&call->Window));
  }
  g_object_unref(call->Notification);
  delete call;
}

void forgetShown(notificationService& desktop, std::map<guint32, notifyCall*>::iterator entry) {
  freeNotifyCall(entry->second);
  desktop.Shown.erase(entry);
}

auto findShown(notificationService& desktop, WebKitNotification* notification) {
  auto& shown = desktop.Shown;
  for (auto entry = shown.begin(); entry != shown.end(); ++entry) {
    if (entry->second->Notification == notification) return entry;
  }
  return shown.end();
}

// The desktop closed it, or the user clicked it.
void onServiceSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                     const gchar* signal, GVariant* parameters, gpointer data) {
  auto& desktop = *static_cast<notificationService*>(data);
  auto& shown = desktop.Shown;
  guint32 number = 0;
  if (g_strcmp0(signal, "ActionInvoked") == 0 &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &number, &action);
    auto entry = shown.find(number);
    if (entry == shown.end() || g_strcmp0(action, "default") != 0) return;
    if (entry->second->Window != nullptr) gtk_window_present(entry->second->Window);
    webkit_notification_clicked(entry->second->Notification);
  } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    g_variant_get(parameters, "(uu)", &number, nullptr);
    auto entry = shown.find(number);
    if (entry == shown.end()) return;
    WebKitNotification* notification =
        WEBKIT_NOTIFICATION(g_object_ref(entry->second->Notification));
    forgetShown(desktop, entry);  // first, so the page's close does not go back to the desktop
    webkit_notification_close(notification);
    g_object_unref(notification);
  }
}

GDBusConnection* sessionBus(notificationService& desktop) {
  if (desktop.Bus != nullptr || desktop.Unavailable) return desktop.Bus;
  GError* error = nullptr;
  desktop.Bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (desktop.Bus == nullptr) {
    desktop.Unavailable = true;
    logLine(std::string("cannot show notifications: no session bus: ") +
            (error != nullptr ? error->message : "unknown error"));
    g_clear_error(&error);
    return nullptr;
  }
  for (const char* signal : {"ActionInvoked", "NotificationClosed"}) {
    g_dbus_connection_signal_subscribe(desktop.Bus, serviceName, serviceInterface, signal,
                                       servicePath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                       &onServiceSignal, &desktop, nullptr);
  }
  return desktop.Bus;
}

void onNotificationClosedByPage(WebKitNotification* notification, gpointer data) {
  auto& desktop = *static_cast<notificationService*>(data);
  auto entry = findShown(desktop, notification);
  if (entry == desktop.Shown.end()) return;
  guint32 number = entry->first;
  forgetShown(desktop, entry);
  if (GDBusConnection* bus = sessionBus(desktop)) {
    g_dbus_connection_call(bus, serviceName, servicePath, serviceInterface, "CloseNotification",
                           g_variant_new("(u)", number), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           callTimeoutMs, nullptr, nullptr, nullptr);
  }
}

void onNotified(GObject* bus, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<notifyCall*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (reply == nullptr) {
    logLine(std::string("cannot show a notification: ") + error->message);
    g_clear_error(&error);
    freeNotifyCall(call);
    return;
  }
  guint32 number = 0;
  g_variant_get(reply, "(u)", &number);
  g_variant_unref(reply);
  auto& all = call->Service->Shown;
  if (auto earlier = all.find(number); earlier != all.end()) forgetShown(*call->Service, earlier);
  all[number] = call;  // on the desktop now
}

// Takes the call: freed when the desktop refuses it, else kept while the
// notification is on the desktop.
void sendNotify(notifyCall* call) {
  notificationService& desktop = *call->Service;
  GDBusConnection* bus = sessionBus(desktop);
  if (bus == nullptr) {
    freeNotifyCall(call);
    return;
  }
  WebKitNotification* notification = call->Notification;
  auto textOf = [](const char* text) { return std::string(text != nullptr ? text : ""); };
  std::string title =
      notificationTitle(textOf(webkit_notification_get_title(notification)), desktop.ReadsMarkup);
  std::string body =
      notificationBody(textOf(webkit_notification_get_body(notification)), desktop.ReadsMarkup);

  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", texts::openButton);
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("corvane"));

  g_dbus_connection_call(bus, serviceName, servicePath, serviceInterface, "Notify",
                         g_variant_new("(susssasa{sv}i)", "Corvane", 0u, "corvane", title.c_str(),
                                       body.c_str(), &actions, &hints, -1),
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr,
                         &onNotified, call);
}

// What the service does with a body decides how it is escaped: asked once,
// and the notifications shown meanwhile wait for the answer.
void onCapabilities(GObject* bus, GAsyncResult* result, gpointer data) {
  auto& desktop = *static_cast<notificationService*>(data);
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  if (reply != nullptr) {
    GVariantIter* capabilities = nullptr;
    g_variant_get(reply, "(as)", &capabilities);
    const gchar* capability = nullptr;
    while (g_variant_iter_next(capabilities, "&s", &capability)) {
      if (g_strcmp0(capability, "body-markup") == 0) desktop.ReadsMarkup = true;
    }
    g_variant_iter_free(capabilities);
    g_variant_unref(reply);
  } else {
    // Unknown: escaped, so no page text can become markup.
    desktop.ReadsMarkup = true;
  }
  std::vector<notifyCall*> waiting = std::move(desktop.WaitingForCapabilities);
  for (notifyCall* call : waiting) sendNotify(call);
}

gboolean onShowNotification(WebKitWebView* view, WebKitNotification* notification, gpointer data) {
  auto& desktop = *static_cast<notificationService*>(data);
  GDBusConnection* bus = sessionBus(desktop);
  if (bus == nullptr) return TRUE;
  g_signal_connect(notification, "closed", G_CALLBACK(&onNotificationClosedByPage), &desktop);
  browserWindow* window = browserWindowOfView(view);
  notifyCall* call =
      newNotifyCall(desktop, notification, window != nullptr ? window->Window : nullptr);
  if (!desktop.CapabilitiesAsked) {
    desktop.CapabilitiesAsked = true;
    desktop.WaitingForCapabilities.push_back(call);
    g_dbus_connection_call(bus, serviceName, servicePath, serviceInterface, "GetCapabilities",
                           nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs,
                           nullptr, &onCapabilities, &desktop);
  } else if (!desktop.WaitingForCapabilities.empty()) {
    desktop.WaitingForCapabilities.push_back(call);
  } else {
    sendNotify(call);
  }
  return TRUE;  // shown here, not by the engine
}

}  // namespace

void attachDesktopNotifications(browserWindow& window) {
  g_signal_connect(window.View, "show-notification", G_CALLBACK(&onShowNotification),
                   &window.Run->Notifications);
}

// Notifications of pages, once allowed, shown by the desktop's notification
// service (notifications.cpp).
#pragma once

#include <gio/gio.h>

#include <map>
#include <vector>

struct browserWindow;
struct notifyCall;

// The desktop's service as this run knows it, and the notifications it shows.
struct notificationService {
  GDBusConnection* Bus = nullptr;
  bool Unavailable = false;
  bool CapabilitiesAsked = false;
  bool ReadsMarkup = false;
  std::vector<notifyCall*> WaitingForCapabilities;
  std::map<guint32, notifyCall*> Shown;  // by the service's number
};

// By attachPermissionPrompts, to every window.
void attachDesktopNotifications(browserWindow& window);

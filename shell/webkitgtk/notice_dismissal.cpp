// A finished download's notice goes away by itself, so notices do not pile
// up over the page: once neither the pointer nor the keyboard has been on
// the window's notices for a few seconds. While the user is at them none
// goes, so no card moves under the pointer and a button with the keyboard
// on it stays.
#include "shell/webkitgtk/download_notice.h"

namespace {

constexpr guint checkEveryMs = 1000;
constexpr guint unattendedChecksBeforeGoing = 5;

struct pendingDismissal {
  GtkWidget* Notice = nullptr;  // weak: closed by hand, or with its window
  void (*Dismiss)(GtkWidget*) = nullptr;
  guint UnattendedChecks = 0;
};

bool pointerIsOn(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  GdkWindow* surface = gtk_widget_get_window(top);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (surface == nullptr || pointer == nullptr) return false;
  int x = 0;
  int y = 0;
  gdk_window_get_device_position(surface, pointer, &x, &y, nullptr);
  int insideX = 0;
  int insideY = 0;
  if (!gtk_widget_translate_coordinates(top, widget, x, y, &insideX, &insideY)) return false;
  return insideX >= 0 && insideY >= 0 && insideX < gtk_widget_get_allocated_width(widget) &&
         insideY < gtk_widget_get_allocated_height(widget);
}

bool keyboardIsIn(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  GtkWidget* focus = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
  return focus != nullptr && (focus == widget || gtk_widget_is_ancestor(focus, widget));
}

void forget(pendingDismissal* pending) {
  if (pending->Notice != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(pending->Notice),
                                 reinterpret_cast<gpointer*>(&pending->Notice));
  }
  delete pending;
}

gboolean onCheck(gpointer data) {
  auto* pending = static_cast<pendingDismissal*>(data);
  GtkWidget* notice = pending->Notice;
  GtkWidget* notices = notice != nullptr ? gtk_widget_get_parent(notice) : nullptr;
  if (notices == nullptr) {
    forget(pending);
    return G_SOURCE_REMOVE;
  }
  if (pointerIsOn(notices) || keyboardIsIn(notices)) {
    pending->UnattendedChecks = 0;
    return G_SOURCE_CONTINUE;
  }
  if (++pending->UnattendedChecks < unattendedChecksBeforeGoing) return G_SOURCE_CONTINUE;
  void (*dismiss)(GtkWidget*) = pending->Dismiss;
  forget(pending);
  dismiss(notice);
  return G_SOURCE_REMOVE;
}

}  // namespace

void dismissWhenUnattended(GtkWidget* notice, void (*dismiss)(GtkWidget*)) {
  auto* pending = new pendingDismissal;
  pending->Notice = notice;
  pending->Dismiss = dismiss;
  g_object_add_weak_pointer(G_OBJECT(notice), reinterpret_cast<gpointer*>(&pending->Notice));
  g_timeout_add(checkEveryMs, &onCheck, pending);
}

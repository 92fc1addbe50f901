// Keeps the window within the work area of its monitor. GTK sizes are in
// its own pixels, so at a display scale of 2 the shell's 1360 x 860 would
// cover 2720 x 1720 screen pixels; capped to the work area, the window can
// always be shown whole, and a minimum no larger than the area lets it be
// maximised.
#include "shell/webkitgtk/screen_fit.h"

#include <gtk/gtk.h>

#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/screen_fit_rules.h"

namespace {

GdkMonitor* monitorOf(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor =
      surface != nullptr ? gdk_display_get_monitor_at_window(display, surface) : nullptr;
  if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

screenBox workAreaOf(GtkWindow* window) {
  screenBox box;
  GdkMonitor* monitor = monitorOf(window);
  if (monitor == nullptr) return box;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  box.X = area.x;
  box.Y = area.y;
  box.Width = area.width;
  box.Height = area.height;
  return box;
}

}  // namespace

void fitWindowToScreen(GtkWindow* window, int width, int height) {
  screenBox box = fitIntoWorkArea(width, height, workAreaOf(window));
  gtk_window_set_default_size(window, box.Width, box.Height);
  // gtk_window_move has no effect on Wayland; the compositor places it.
  gtk_window_move(window, box.X, box.Y);
}

void applySizeLimits(GtkWindow* window, GdkGeometry limits, int hints) {
  if ((hints & GDK_HINT_MIN_SIZE) != 0) {
    screenBox box = capMinimumToWorkArea(limits.min_width, limits.min_height, workAreaOf(window));
    limits.min_width = box.Width;
    limits.min_height = box.Height;
  }
  gtk_window_set_geometry_hints(window, nullptr, &limits, static_cast<GdkWindowHints>(hints));
}

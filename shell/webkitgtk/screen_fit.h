// The window's size on the screen it is on (screen_fit.cpp).
#pragma once

#include <gtk/gtk.h>

// The size, capped to the work area of the monitor the window is on, and
// the window centred on that area.
void fitWindowToScreen(GtkWindow* window, int width, int height);
// The size hints, with a minimum no larger than the work area.
void applySizeLimits(GtkWindow* window, GdkGeometry limits, int hints);

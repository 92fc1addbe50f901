// Later starts of the program handed over to this run (single_instance.cpp).
#pragma once

#include <gtk/gtk.h>

struct pageBridge;

// Later starts of the program, handed over to this run, reach its main
// window and its page functions.
void answerLaterStarts(pageBridge& bridge, GtkWindow* mainWindow);

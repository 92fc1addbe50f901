// The question before a close ends the run while downloads are running
// (closing_downloads.cpp).
#pragma once

#include <gtk/gtk.h>

struct browserRun;

// The question of this run, while it is up.
struct downloadsQuestion {
  GtkWidget* Dialog = nullptr;
  void (*Leave)(browserRun&) = nullptr;
  bool Leaving = false;
};

// Asks over the window whether to cancel the running downloads and leave;
// leave runs only on that answer.
void askBeforeCancellingDownloads(GtkWindow* over, browserRun& run, void (*leave)(browserRun&));

// Printing: the print dialog, for Ctrl+P and for a page's window.print(),
// and when a page's own ask may bring it up (printing.cpp).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/webkitgtk/print_rules.h"

struct browserWindow;

// The last report of a frame's ask, until the engine's print signal it
// belongs to. The report leaves the web process just before the ask, but
// the two travel apart and either may come first.
struct pendingReport {
  printAsker Asker;
  double At = 0;
};

// An ask that came before its report, waiting for it.
struct askWaitingForReport {
  WebKitWebView* View = nullptr;  // weak: the ask goes with its view
  guint Deadline = 0;
};

// What the run keeps of the pages' asks to print, in every window.
struct printAsks {
  pendingReport Report;
  askWaitingForReport Waiting;
  std::string LastRefusal;  // logged once for a run of the same refusal
};

void attachPrinting(browserWindow& window);

// The print dialog over the window, not modal; one at a time: while one is
// up, it is brought to the front instead. answered, if given, learns
// whether the user printed or cancelled.
void showPrintDialog(browserWindow& window, std::function<void(bool printed)> answered);
// Runs then once the window's print dialog is answered and, after Print, the
// printing is done; false, and nothing kept, while no print dialog is up.
bool waitForPrinting(GtkWindow* window, std::function<void()> then);

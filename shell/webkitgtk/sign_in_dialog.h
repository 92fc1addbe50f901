// The HTTP sign-in dialog (sign_in_dialog.cpp).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>

struct browserWindow;

// The questions of one window: the one on screen and those waiting, each
// waiting request held until it is shown, withdrawn or the window goes.
// Kept in the window's record.
struct signInQueue {
  GtkWindow* Window = nullptr;
  bool Showing = false;
  bool Closing = false;  // the window is going: nothing more is shown
  std::deque<WebKitAuthenticationRequest*> Waiting;
};

void attachSignIn(browserWindow& window);

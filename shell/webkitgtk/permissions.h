// The page's requests for a permission, asked over its window once per
// origin and kind and remembered for the run (permissions.cpp).
#pragma once

#include <webkit2/webkit2.h>

#include <map>

#include "shell/webkitgtk/permission_rules.h"

struct browserRun;
struct browserWindow;

// This run's answers and the questions up now.
struct permissionRun {
  permissionMemory Answers;
  pendingQuestions Up;
  // The requests waiting for a dialog, each holding a reference, by number.
  std::map<unsigned long, WebKitPermissionRequest*> Waiting;
  unsigned long LastNumber = 0;
};

void attachPermissionPrompts(browserWindow& window);
// Once, for the context every window's view shares.
void attachNotificationPermissions(WebKitWebContext* context, browserRun& run);

// What one run of the program keeps for all its windows, in one place: the
// host makes it before the first window and owns it until the run ends, and
// hands it to each concern that keeps something from one window, one
// download or one question to the next. Every window's record points at it.
#pragma once

#include <string>
#include <vector>

#include "shell/webkitgtk/closing_downloads.h"
#include "shell/webkitgtk/closing_round.h"
#include "shell/webkitgtk/download_gate.h"
#include "shell/webkitgtk/downloads.h"
#include "shell/webkitgtk/drawing_path.h"
#include "shell/webkitgtk/new_windows.h"
#include "shell/webkitgtk/notifications.h"
#include "shell/webkitgtk/permissions.h"
#include "shell/webkitgtk/printing.h"
#include "shell/webkitgtk/zoom_memory.h"

struct browserWindow;
struct pageBridge;

struct browserRun {
  // Every window made by makeBrowserWindow that is not destroyed yet, in the
  // order they were made: the main window first, then the popups.
  std::vector<browserWindow*> Windows;
  // The run's one page bridge, from the host's making on: the main window's
  // pages call it, and it is told of a certificate let through whichever
  // window it was in (shell_page_actions.cpp).
  pageBridge* PageBridge = nullptr;
  // The popups open and the addresses handed out (new_windows.cpp).
  newWindowsRun NewWindows;
  // The engine's drawing path for every view, chosen once (drawing_path.cpp).
  drawingPathChoice DrawingPath;
  // The close of the whole program, while one is asked (closing.cpp).
  closingRound Closing;
  // The work folders of the downloads running (downloads.cpp).
  workFolders Downloads;
  // Which downloads may start, and those held for an answer (download_gate.cpp).
  downloadGateRun DownloadGate;
  // Whether to cancel them and leave, while it is asked (closing_downloads.cpp).
  downloadsQuestion CancelQuestion;
  // The notices' stylesheet is on the screen (download_notice.cpp).
  bool NoticeStyleAdded = false;
  // Where the last file of this run was chosen: the next file chooser opens
  // there (file_chooser.cpp).
  std::string LastChosenFolder;
  // The desktop's notification service (notifications.cpp).
  notificationService Notifications;
  // The permissions asked and answered (permissions.cpp).
  permissionRun Permissions;
  // The pages' asks to print (printing.cpp).
  printAsks Printing;
  // The zoom level of each host (zoom_memory.cpp).
  zoomMemory Zoom;
};

// The notice of one download, in the Notices box of the window whose page
// started it: its name and progress while it runs, then whether it was saved
// or why not, a button that opens the download folder and a close button.
// Nothing in it takes the keyboard focus from the page.
#pragma once

#include <string>

#include "shell/webkitgtk/browser_window.h"

// A running notice; closing it cancels the download. The notice belongs to
// the window: keep only a weak pointer to it.
GtkWidget* addDownloadNotice(browserWindow& window, WebKitDownload* download,
                             const std::string& name);

void showDownloadProgress(GtkWidget* notice, WebKitDownload* download);
void showDownloadSaved(GtkWidget* notice, const std::string& savedName, const std::string& folder);
void showDownloadFailed(GtkWidget* notice, const std::string& reason, const std::string& folder);

// The notice of one download, in the Notices box of the window whose page
// started it: its name and progress while it runs, then whether it was saved
// or why not, buttons that open the saved file and the download folder with
// their programs (on a click only; the notice says so when there is no
// such program), and a close button. A click in it leaves the keyboard with
// the page; F6 brings the keyboard to it and Escape back to the page.
#pragma once

#include <string>

#include "shell/webkitgtk/browser_window.h"

// A running notice; closing it cancels the download. The notice belongs to
// the window: keep only a weak pointer to it.
GtkWidget* addDownloadNotice(browserWindow& window, WebKitDownload* download,
                             const std::string& name);

// Names the origin that asked for the download, when it is not the stored
// server's host.
void showDownloadSource(GtkWidget* notice, const std::string& origin);
void showDownloadProgress(GtkWidget* notice, WebKitDownload* download);
void showDownloadSaved(GtkWidget* notice, const std::string& savedName, const std::string& folder);
// A saved file the notice does not open (a program, or a file whose content
// is not what its name says): Open goes, why takes its place, and Open folder
// stays.
void withholdOpening(GtkWidget* notice, const std::string& why);
void showDownloadFailed(GtkWidget* notice, const std::string& reason, const std::string& folder);

// A saved download's notice goes by itself (notice_dismissal.cpp): dismiss
// runs once neither the pointer nor the keyboard has been on the window's
// notices for a few seconds; a failed one stays until it is closed.
void dismissWhenUnattended(GtkWidget* notice, void (*dismiss)(GtkWidget*));

// Moves the keyboard to the newest notice of the window, to its first button
// (Open, else Open folder, else the close button); false when it shows none.
bool focusNewestNotice(browserWindow& window);

// The gate every download passes before anything of it is written
// (download_gate_rules.h): who asked for it, whether the user's click
// started it, and the question about several downloads, in a bar above the
// page of the window that asked.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/download_gate_rules.h"
#include "shell/webkitgtk/new_window_rules.h"

// A download waiting for the user's answer, and what goes on with it.
struct heldDownload {
  WebKitDownload* Download = nullptr;  // held by a reference of ours
  std::function<void(bool)> Resume;
};

// What the gate keeps for the run: its rules' state, the refusals logged,
// and the downloads held for an answer.
struct downloadGateRun {
  downloadGate Gate;
  refusalTally Refusals;
  std::map<std::string, heldDownload> Held;  // by ticket
  unsigned long long LastTicket = 0;
};

// Follows the window's navigations (whether a click or key of the user's
// started each) and the user's clicks and keys in its page.
void attachDownloadGate(browserWindow& window);

enum class admission { started, held, refused };

// Whether the download may go on. One refused is cancelled here, before it
// has a destination; one held waits for the user's answer, and resume is
// called once with it (true: go on; false: it is cancelled).
admission admitDownload(WebKitDownload* download, std::function<void(bool)> resume);

// The origin that asked for an admitted download, when it is not the
// stored server's host; empty otherwise.
std::string foreignInitiatorOf(WebKitDownload* download);

// Downloads into the user's download folder, with a notice in the window
// (downloads.cpp).
#pragma once

#include <webkit2/webkit2.h>

#include <set>
#include <string>

struct browserRun;
struct browserWindow;

// The private folders of running downloads, removed when the run ends
// before they do, so no partial file stays behind.
struct workFolders {
  std::set<std::string> Paths;
  workFolders() = default;
  workFolders(const workFolders&) = delete;
  workFolders& operator=(const workFolders&) = delete;
  ~workFolders();
};

// Once, for the context every window's view shares.
void attachDownloads(WebKitWebContext* context, browserRun& run);
// Which responses are downloaded, in every window.
void attachDownloadPolicy(browserWindow& window);
// Whether a download is being written now.
bool downloadsRunning(const browserRun& run);

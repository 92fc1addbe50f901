// The zoom level of each host kept across runs, as Chromium keeps it per
// site: in the browser profile folder, never in the settings file, which
// holds the address alone. A page takes its host's level when it commits;
// a level the user picks is kept for the host and given to every window
// showing a page of it.
#include "shell/webkitgtk/zoom_memory.h"

#include <string>

#include "base/log.h"
#include "base/paths.h"
#include "base/platform.h"
#include "shell/webkitgtk/browser_run.h"
#include "shell/webkitgtk/browser_window.h"

namespace {

std::string hostShownIn(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return zoomHostOf(uri != nullptr ? uri : "");
}

double levelFor(const zoomLevels& levels, const std::string& host) {
  auto kept = levels.find(host);
  return kept != levels.end() ? kept->second : 1.0;
}

void showAt(WebKitWebView* view, double level) {
  if (webkit_web_view_get_zoom_level(view) != level) webkit_web_view_set_zoom_level(view, level);
}

void onLoadChanged(browserWindow& window, WebKitLoadEvent event) {
  const zoomMemory& kept = window.Run->Zoom;
  if (event == WEBKIT_LOAD_COMMITTED) {
    showAt(window.View, levelFor(kept.Levels, hostShownIn(window.View)));
  }
}

void onZoomChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
  browserRun& run = *static_cast<browserRun*>(data);
  zoomMemory& kept = run.Zoom;
  std::string host = hostShownIn(view);
  double level = webkit_web_view_get_zoom_level(view);
  if (!rememberZoomLevel(kept.Levels, host, level)) return;
  for (browserWindow* window : run.Windows) {
    if (window->View != view && hostShownIn(window->View) == host) showAt(window->View, level);
  }
  if (!kept.File.empty() && !replaceFileDurably(kept.File, writeZoomLevels(kept.Levels))) {
    logLine("cannot keep the zoom levels in " + kept.File);
  }
}

}  // namespace

void keepZoomLevelsIn(browserRun& run, const std::string& profileFolder) {
  zoomMemory& kept = run.Zoom;
  kept.File = joinPosixPath(profileFolder, zoomLevelsFileName);
  auto [text, read] = readWholeFile(kept.File);
  kept.Levels = read ? readZoomLevels(text) : zoomLevels();
}

void attachZoomMemory(browserWindow& window) {
  followPageLoads(window, &onLoadChanged);
  g_signal_connect(window.View, "notify::zoom-level", G_CALLBACK(&onZoomChanged), window.Run);
}

// The zoom level of each host kept across runs, as Chromium keeps it per
// site: in the browser profile folder, never in the settings file, which
// holds the address alone. A page takes its host's level when it commits;
// a level the user picks is kept for the host and given to every window
// showing a page of it.
#include <string>

#include "base/log.h"
#include "base/paths.h"
#include "base/platform.h"
#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/zoom_levels.h"

namespace {

struct zoomMemory {
  std::string File;  // empty until the profile folder is known
  zoomLevels Levels;
};

zoomMemory& memory() {
  static zoomMemory kept;
  return kept;
}

std::string hostShownIn(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return zoomHostOf(uri != nullptr ? uri : "");
}

double levelFor(const std::string& host) {
  const zoomLevels& levels = memory().Levels;
  auto kept = levels.find(host);
  return kept != levels.end() ? kept->second : 1.0;
}

void showAt(WebKitWebView* view, double level) {
  if (webkit_web_view_get_zoom_level(view) != level) webkit_web_view_set_zoom_level(view, level);
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) showAt(view, levelFor(hostShownIn(view)));
}

void onZoomChanged(WebKitWebView* view, GParamSpec*, gpointer) {
  zoomMemory& kept = memory();
  std::string host = hostShownIn(view);
  double level = webkit_web_view_get_zoom_level(view);
  if (!rememberZoomLevel(kept.Levels, host, level)) return;
  for (browserWindow* window : openBrowserWindows()) {
    if (window->View != view && hostShownIn(window->View) == host) showAt(window->View, level);
  }
  if (!kept.File.empty() && !replaceFileDurably(kept.File, writeZoomLevels(kept.Levels))) {
    logLine("cannot keep the zoom levels in " + kept.File);
  }
}

}  // namespace

void keepZoomLevelsIn(const std::string& profileFolder) {
  zoomMemory& kept = memory();
  kept.File = joinPosixPath(profileFolder, zoomLevelsFileName);
  auto [text, read] = readWholeFile(kept.File);
  kept.Levels = read ? readZoomLevels(text) : zoomLevels();
}

void attachZoomMemory(browserWindow& window) {
  g_signal_connect(window.View, "load-changed", G_CALLBACK(&onLoadChanged), nullptr);
  g_signal_connect(window.View, "notify::zoom-level", G_CALLBACK(&onZoomChanged), nullptr);
}

// The zoom level of each host, kept across runs and given to every window
// showing a page of it (zoom_memory.cpp).
#pragma once

#include <string>

#include "shell/webkitgtk/zoom_levels.h"

struct browserRun;
struct browserWindow;

// The levels of this run and the file they are kept in.
struct zoomMemory {
  std::string File;  // empty until the profile folder is known
  zoomLevels Levels;
};

// Where the zoom levels are kept, read once at start.
void keepZoomLevelsIn(browserRun& run, const std::string& profileFolder);
void attachZoomMemory(browserWindow& window);

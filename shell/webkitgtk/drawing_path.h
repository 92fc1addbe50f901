// The engine's drawing path for the views of this run, chosen once from
// the display's OpenGL renderer (drawing_path_rules.h) and logged.
#pragma once

#include <webkit2/webkit2.h>

// Starts asking the display for its renderer, beside the engine's set-up;
// needs the display open.
void startDrawingPathChoice();

// Sets the hardware-acceleration policy on settings that no view has used
// yet; the first call decides and logs, later calls apply the same choice.
void applyDrawingPath(WebKitSettings* settings);

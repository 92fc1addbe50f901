// The engine's drawing path for the views of this run, chosen once from
// the display's OpenGL renderer (drawing_path_rules.h) and logged.
#pragma once

#include <webkit2/webkit2.h>

#include <future>
#include <optional>
#include <string>

#include "base/platform.h"
#include "shell/webkitgtk/drawing_path_rules.h"

// The run's choice: the override and the renderer asked for, until decided.
struct drawingPathChoice {
  std::string Override = environmentVariable(compositingVariable);
  std::future<std::optional<std::string>> Renderer;
  std::optional<drawingPath> Decided;
};

// Starts asking the display for its renderer, beside the engine's set-up;
// needs the display open.
void startDrawingPathChoice(drawingPathChoice& choice);

// Sets the hardware-acceleration policy on settings that no view has used
// yet; the first call decides and logs, later calls apply the same choice.
void applyDrawingPath(drawingPathChoice& choice, WebKitSettings* settings);

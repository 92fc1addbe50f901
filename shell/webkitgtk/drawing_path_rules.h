// Whether the Linux window draws the page through the engine's GL
// compositing or without it: decided from the OpenGL renderer the display
// offers and a variable of ours that forces either. Plain text in, plain
// values out, so the rule is tested without a display.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The variable that forces the choice: "on" keeps GL compositing, "off"
// draws without it; unset or empty leaves it to the renderer.
inline constexpr const char* compositingVariable = "CORVANE_COMPOSITING";

enum class drawingPath { composited, withoutCompositing };

// A rasteriser that runs on the processor (Mesa's llvmpipe, softpipe and
// swrast, SwiftShader, lavapipe under zink, ...): compositing through it
// costs more than it saves. An empty text is no GL at all.
bool isSoftwareRenderer(std::string_view renderer);

struct drawingChoice {
  drawingPath Path = drawingPath::composited;
  // The line for the log: the renderer seen (or that it was not asked)
  // and the path taken.
  std::string LogLine;
};

// Whether the renderer must be asked at all: a valid override decides alone.
bool overrideDecides(std::string_view overrideValue);

// renderer: the display's GL_RENDERER, or nothing when no GL context could
// be made; unused when the override decides.
drawingChoice chooseDrawingPath(std::string_view overrideValue,
                                const std::optional<std::string>& renderer);

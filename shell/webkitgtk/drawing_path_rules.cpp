/*
 * Turns the compositing override and the display's renderer name into a drawing path and one log
 * line, with no display or engine involved. readOverride sorts the variable into none, on, off or
 * invalid. A valid on or off settles the path before the renderer is looked at; otherwise a
 * missing or software renderer drops compositing and any other keeps it.
 */
#include "shell/webkitgtk/drawing_path_rules.h"

#include <array>

#include "base/ascii.h"
#include "base/text.h"

namespace {

enum class forced { none, on, off, invalid };

forced readOverride(std::string_view value) {
  if (value.empty()) return forced::none;
  if (equalsIgnoringAsciiCase(value, "on")) return forced::on;
  if (equalsIgnoringAsciiCase(value, "off")) return forced::off;
  // Any other text, such as "1", is invalid: it forces nothing, and chooseDrawingPath reports it
  // at the end of the log line.
  return forced::invalid;
}

const char* pathText(drawingPath path) {
  return path == drawingPath::composited ? "GL compositing (the engine's default)"
                                         : "without GL compositing";
}

}  // namespace

bool isSoftwareRenderer(std::string_view renderer) {
  // Names as the drivers report them; matched anywhere, since a layered
  // driver names the one below ("zink (llvmpipe ...)").
  constexpr std::array<std::string_view, 8> softwareNames = {
      "llvmpipe",    "softpipe", "swrast",         "software rasterizer",
      "swiftshader", "lavapipe", "mesa offscreen", "mesa x11"};
  std::string lower = asciiLower(renderer);
  // A name that is empty or only spaces and tabs counts as software, which matches the header's
  // rule that an empty text means no GL at all.
  if (lower.find_first_not_of(" \t") == std::string::npos) return true;
  for (std::string_view name : softwareNames) {
    // The match is a substring of the lowered text: "Zink (LLVMpipe ...)" lowers to text
    // containing "llvmpipe", so it counts as software.
    if (lower.find(name) != std::string::npos) return true;
  }
  return false;
}

bool overrideDecides(std::string_view overrideValue) {
  forced value = readOverride(overrideValue);
  return value == forced::on || value == forced::off;
}

drawingChoice chooseDrawingPath(std::string_view overrideValue,
                                const std::optional<std::string>& renderer) {
  drawingChoice choice;
  forced value = readOverride(overrideValue);
  std::string name = std::string("drawing: ") + compositingVariable;
  if (value == forced::on || value == forced::off) {
    choice.Path = value == forced::on ? drawingPath::composited : drawingPath::withoutCompositing;
    choice.LogLine =
        name + "=" + asciiLower(overrideValue) + ", renderer not asked: " + pathText(choice.Path);
    return choice;
  }
  std::string seen;
  // An invalid override reaches here just as an unset one does. Path keeps its composited default
  // unless this branch runs.
  if (!renderer.has_value() || isSoftwareRenderer(*renderer)) {
    choice.Path = drawingPath::withoutCompositing;
    seen = renderer.has_value() ? "software renderer \"" + plainLine(*renderer) + "\""
                                : "no OpenGL renderer";
  } else {
    seen = "renderer \"" + plainLine(*renderer) + "\"";
  }
  choice.LogLine = "drawing: " + seen + ": " + pathText(choice.Path);
  if (value == forced::invalid) {
    choice.LogLine += " (" + std::string(compositingVariable) + "=\"" +
                      plainLine(overrideValue, 40) + "\" ignored: on or off)";
  }
  return choice;
}

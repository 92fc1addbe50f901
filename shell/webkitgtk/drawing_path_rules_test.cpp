/*
 * Checks the drawing-path rules on plain strings: which renderer names count as software, and, for
 * each override and renderer, the path chosen and the exact log line. The cases cover letter case,
 * an invalid value and driver text that spans several lines.
 */
#include "shell/webkitgtk/drawing_path_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(DrawingPath, software_rasterisers_are_told_from_graphics_processors) {
  struct rendererCase {
    const char* Renderer;
    bool Software;
  };
  // Matches ignore case and may fall anywhere in the name, so "LLVMPIPE" and the ANGLE name that
  // contains SwiftShader are software. "Mesa Intel(R) ..." is not, since neither listed Mesa name
  // appears in it.
  const rendererCase cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Google SwiftShader", true},
      {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", true},
      {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
      {"LLVMPIPE", true},
      {"", true},
      {"  ", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"virgl (Intel(R) UHD Graphics 620)", false},
  };
  for (const auto& c : cases) {
    // Labels any failure with its renderer text, since one test checks every case in this loop.
    SCOPED_TRACE(c.Renderer);
    EXPECT_EQ(isSoftwareRenderer(c.Renderer), c.Software);
  }
}

TEST(DrawingPath, the_renderer_chooses_unless_the_variable_forces_either) {
  struct choiceCase {
    const char* Override;
    std::optional<std::string> Renderer;
    drawingPath Path;
    const char* LogLine;
  };
  const std::string gpu = "Mesa Intel(R) UHD Graphics 620";
  const std::string software = "llvmpipe (LLVM 15.0.6, 256 bits)";
  // The "OFF" case shows the override is read without regard to case and logged in lower case. The
  // last case shows a newline in the renderer text coming out as a space.
  const choiceCase cases[] = {
      {"", software, drawingPath::withoutCompositing,
       "drawing: software renderer \"llvmpipe (LLVM 15.0.6, 256 bits)\": without GL compositing"},
      {"", gpu, drawingPath::composited,
       "drawing: renderer \"Mesa Intel(R) UHD Graphics 620\": GL compositing (the engine's "
       "default)"},
      {"", std::nullopt, drawingPath::withoutCompositing,
       "drawing: no OpenGL renderer: without GL compositing"},
      {"on", software, drawingPath::composited,
       "drawing: CORVANE_COMPOSITING=on, renderer not asked: GL compositing (the engine's "
       "default)"},
      {"OFF", gpu, drawingPath::withoutCompositing,
       "drawing: CORVANE_COMPOSITING=off, renderer not asked: without GL compositing"},
      // A value we do not know is said so and left to the renderer.
      {"1", gpu, drawingPath::composited,
       "drawing: renderer \"Mesa Intel(R) UHD Graphics 620\": GL compositing (the engine's "
       "default) (CORVANE_COMPOSITING=\"1\" ignored: on or off)"},
      // What the driver says is one plain line in the log.
      {"", std::string("llvmpipe\nforged line"), drawingPath::withoutCompositing,
       "drawing: software renderer \"llvmpipe forged line\": without GL compositing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.LogLine);
    drawingChoice choice = chooseDrawingPath(c.Override, c.Renderer);
    EXPECT_EQ(choice.Path, c.Path);
    EXPECT_EQ(choice.LogLine, c.LogLine);
  }
  // Only a valid value spares the renderer query.
  EXPECT_TRUE(overrideDecides("on"));
  // Letter case does not matter here either, while an empty or unknown value still leaves the
  // renderer to be asked.
  EXPECT_TRUE(overrideDecides("Off"));
  EXPECT_FALSE(overrideDecides(""));
  EXPECT_FALSE(overrideDecides("1"));
}

}  // namespace

// Asks the display which OpenGL renderer it offers, through EGL, the
// interface the engine draws with: a context of our own on the display, in
// a thread beside the engine's own set-up (which loads the same driver), so
// the question stays off the way to the first page. libEGL is looked up at
// run time: a system without it simply has no GL.
#include "shell/webkitgtk/drawing_path.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "base/log.h"
#include "base/platform.h"

namespace {

constexpr unsigned glRenderer = 0x1F01;  // GL_RENDERER

struct eglCalls {
  PFNEGLGETPROCADDRESSPROC GetProcAddress = nullptr;
  PFNEGLGETPLATFORMDISPLAYPROC GetPlatformDisplay = nullptr;
  PFNEGLINITIALIZEPROC Initialize = nullptr;
  PFNEGLBINDAPIPROC BindApi = nullptr;
  PFNEGLCHOOSECONFIGPROC ChooseConfig = nullptr;
  PFNEGLCREATECONTEXTPROC CreateContext = nullptr;
  PFNEGLDESTROYCONTEXTPROC DestroyContext = nullptr;
  PFNEGLMAKECURRENTPROC MakeCurrent = nullptr;
  PFNEGLRELEASETHREADPROC ReleaseThread = nullptr;
  PFNEGLCREATEPBUFFERSURFACEPROC CreatePbufferSurface = nullptr;
  PFNEGLDESTROYSURFACEPROC DestroySurface = nullptr;
};

template <typename function>
bool look(void* library, const char* name, function& into) {
  into = reinterpret_cast<function>(dlsym(library, name));
  return into != nullptr;
}

bool loadEgl(eglCalls& egl) {
  // Already in the process with the engine; never unloaded.
  void* library = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return false;
  return look(library, "eglGetProcAddress", egl.GetProcAddress) &&
         look(library, "eglGetPlatformDisplay", egl.GetPlatformDisplay) &&
         look(library, "eglInitialize", egl.Initialize) &&
         look(library, "eglBindAPI", egl.BindApi) &&
         look(library, "eglChooseConfig", egl.ChooseConfig) &&
         look(library, "eglCreateContext", egl.CreateContext) &&
         look(library, "eglDestroyContext", egl.DestroyContext) &&
         look(library, "eglMakeCurrent", egl.MakeCurrent) &&
         look(library, "eglReleaseThread", egl.ReleaseThread) &&
         look(library, "eglCreatePbufferSurface", egl.CreatePbufferSurface) &&
         look(library, "eglDestroySurface", egl.DestroySurface);
}

// The renderer of a GLES context on the display, or nothing. The display
// is the engine's too, so it is never terminated.
std::optional<std::string> rendererOf(const eglCalls& egl, EGLDisplay display) {
  if (display == EGL_NO_DISPLAY || !egl.Initialize(display, nullptr, nullptr)) return std::nullopt;
  if (!egl.BindApi(EGL_OPENGL_ES_API)) return std::nullopt;
  // A pbuffer where the display has one, else no surface at all.
  const EGLint configWanted[] = {EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint found = 0;
  if (!egl.ChooseConfig(display, configWanted, &config, 1, &found) || found < 1) {
    return std::nullopt;
  }
  const EGLint contextWanted[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = egl.CreateContext(display, config, EGL_NO_CONTEXT, contextWanted);
  if (context == EGL_NO_CONTEXT) return std::nullopt;
  const EGLint surfaceWanted[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  EGLSurface surface = egl.CreatePbufferSurface(display, config, surfaceWanted);
  std::optional<std::string> renderer;
  if (egl.MakeCurrent(display, surface, surface, context)) {
    using getString = const unsigned char* (*)(unsigned);
    auto glGetString = reinterpret_cast<getString>(egl.GetProcAddress("glGetString"));
    const unsigned char* text = glGetString != nullptr ? glGetString(glRenderer) : nullptr;
    if (text != nullptr) renderer = reinterpret_cast<const char*>(text);
    egl.MakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (surface != EGL_NO_SURFACE) egl.DestroySurface(display, surface);
  egl.DestroyContext(display, context);
  return renderer;
}

// What the query needs of the toolkit, taken on the main thread.
struct nativeDisplay {
  EGLenum Platform = 0;
  void* Handle = nullptr;
};

nativeDisplay nativeDisplayOf(GdkDisplay* display) {
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display)) {
    return {EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(display)};
  }
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display)) {
    return {EGL_PLATFORM_WAYLAND_KHR, gdk_wayland_display_get_wl_display(display)};
  }
#endif
  return {};
}

// Runs beside the engine's own set-up; touches the toolkit's connection
// only through EGL, as the engine's own threads do (XCB and Wayland's
// client library are thread-safe, and so is Xlib from 1.8 on).
std::optional<std::string> rendererOfDisplay(nativeDisplay native) {
  eglCalls egl;
  if (native.Handle == nullptr || !loadEgl(egl)) return std::nullopt;
  std::optional<std::string> renderer =
      rendererOf(egl, egl.GetPlatformDisplay(native.Platform, native.Handle, nullptr));
  egl.ReleaseThread();  // the thread's EGL state, not the display
  return renderer;
}

drawingPath decide(drawingPathChoice& waiting) {
  std::optional<std::string> renderer;
  if (!overrideDecides(waiting.Override)) {
    if (!waiting.Renderer.valid()) startDrawingPathChoice(waiting);
    renderer = waiting.Renderer.get();
  }
  drawingChoice choice = chooseDrawingPath(waiting.Override, renderer);
  logLine(choice.LogLine);
  return choice.Path;
}

}  // namespace

void startDrawingPathChoice(drawingPathChoice& waiting) {
  if (overrideDecides(waiting.Override) || waiting.Renderer.valid()) return;
  GdkDisplay* display = gdk_display_get_default();
  nativeDisplay native = display != nullptr ? nativeDisplayOf(display) : nativeDisplay{};
  waiting.Renderer = std::async(std::launch::async, rendererOfDisplay, native);
}

void applyDrawingPath(drawingPathChoice& choice, WebKitSettings* settings) {
  if (!choice.Decided) choice.Decided = decide(choice);
  if (*choice.Decided == drawingPath::withoutCompositing) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

// Preloaded into the Linux program by run_bench.py (LD_PRELOAD) to time its
// start-up from outside, with no change to the program: it notes the
// monotonic clock when the program's own code begins (this library's
// constructor, after the dynamic loader has mapped GTK and WebKit), when
// the display is open (gtk_init_check returns) and when the program asks
// the web view for its first page (webkit_web_view_load_uri or _load_html),
// and when the engine first spawns each of its helper programs (its web and
// network processes, bwrap and xdg-dbus-proxy for the sandbox), as
// "spawn:NAME" from g_subprocess_launcher_spawnv, by which WebKitGTK starts
// them.
// Each mark is one line "name nanoseconds" appended to the file named by
// CORVANE_BENCH_MARKS; without that variable it does nothing but forward.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace {

void writeMark(const char* name) {
  const char* path = std::getenv("CORVANE_BENCH_MARKS");
  if (path == nullptr || *path == '\0') return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[128];
  int length = std::snprintf(line, sizeof line, "%s %lld\n", name,
                             static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  int file = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (file < 0) return;
  if (length > 0) {
    ssize_t written = write(file, line, static_cast<std::size_t>(length));
    (void)written;
  }
  close(file);
}

// Only the first page request counts; later ones pass straight through.
void markFirstPage() {
  static bool marked = false;
  if (marked) return;
  marked = true;
  writeMark("navigate");
}

// The first start of each helper, by its file name; the engine spawns from
// more than one thread.
void markFirstSpawn(const char* path) {
  static std::mutex lock;
  static std::set<std::string> seen;
  const char* slash = path != nullptr ? std::strrchr(path, '/') : nullptr;
  std::string name = slash != nullptr ? slash + 1 : (path != nullptr ? path : "?");
  std::lock_guard<std::mutex> hold(lock);
  if (!seen.insert(name).second) return;
  writeMark(("spawn:" + name).c_str());
}

template <typename function>
function nextDefinition(const char* name) {
  return reinterpret_cast<function>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void markProgramStart() { writeMark("main"); }

}  // namespace

extern "C" {

int gtk_init_check(int* argc, char*** argv) {
  using initCheck = int (*)(int*, char***);
  static initCheck next = nextDefinition<initCheck>("gtk_init_check");
  int opened = next != nullptr ? next(argc, argv) : 0;
  writeMark("display");
  return opened;
}

void webkit_web_view_load_uri(void* view, const char* uri) {
  using loadUri = void (*)(void*, const char*);
  static loadUri next = nextDefinition<loadUri>("webkit_web_view_load_uri");
  markFirstPage();
  if (next != nullptr) next(view, uri);
}

void webkit_web_view_load_html(void* view, const char* content, const char* baseUri) {
  using loadHtml = void (*)(void*, const char*, const char*);
  static loadHtml next = nextDefinition<loadHtml>("webkit_web_view_load_html");
  markFirstPage();
  if (next != nullptr) next(view, content, baseUri);
}

// GSubprocess* g_subprocess_launcher_spawnv(GSubprocessLauncher*, const gchar* const*, GError**)
void* g_subprocess_launcher_spawnv(void* launcher, const char* const* argv, void** error) {
  using spawnv = void* (*)(void*, const char* const*, void**);
  static spawnv next = nextDefinition<spawnv>("g_subprocess_launcher_spawnv");
  markFirstSpawn(argv != nullptr ? argv[0] : nullptr);
  return next != nullptr ? next(launcher, argv, error) : nullptr;
}

}  // extern "C"

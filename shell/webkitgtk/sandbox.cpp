// WebKit's web process sandbox: bubblewrap puts each web process in its own
// namespaces with a read-only view of the system, and xdg-dbus-proxy filters
// what it may say on the session bus. Remote content is never shown without
// it: when the sandbox cannot start, the run ends and says why.
#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <string>

#include "base/log.h"
#include "shell/host.h"
#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/texts.h"

namespace {

// The helpers at the paths WebKit itself was built to run them from.
constexpr const char* bubblewrapPath = "/usr/bin/bwrap";
constexpr const char* dbusProxyPath = "/usr/bin/xdg-dbus-proxy";

// Empty when bubblewrap can make the namespaces WebKit asks for; else why not.
std::string sandboxProblem() {
  for (const char* helper : {bubblewrapPath, dbusProxyPath}) {
    if (access(helper, X_OK) != 0) return std::string(helper) + " is missing";
  }
  // The namespaces of a web process; failing here (no user namespaces, a
  // seccomp policy, a broken install) would otherwise show as a page that
  // never loads.
  const char* trial[] = {bubblewrapPath,
                         "--unshare-pid",
                         "--unshare-ipc",
                         "--unshare-uts",
                         "--unshare-net",
                         "--unshare-user-try",
                         "--die-with-parent",
                         "--ro-bind",
                         "/",
                         "/",
                         "--proc",
                         "/proc",
                         "--",
                         "/bin/true",
                         nullptr};
  gint status = 0;
  gchar* errors = nullptr;
  GError* error = nullptr;
  bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(trial), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL,
                          nullptr, nullptr, nullptr, &errors, &status, &error);
  std::string problem;
  if (!ran) {
    problem = std::string("bwrap cannot be run: ") + error->message;
    g_error_free(error);
  } else if (!g_spawn_check_wait_status(status, nullptr)) {
    std::string said = errors != nullptr ? g_strstrip(errors) : "";
    problem = "bwrap cannot make the sandbox" + (said.empty() ? "" : ": " + said);
  }
  g_free(errors);
  return problem;
}

}  // namespace

// Its own thread: the trial is a process start and a wait, nothing the
// toolkit or the engine needs, so it runs while they set up.
std::future<std::string> startSandboxTrial() {
  return std::async(std::launch::async, &sandboxProblem);
}

void requireWebSandbox(std::future<std::string>& trial) {
  std::string problem = trial.get();
  if (problem.empty()) return;
  logLine("cannot start the web content sandbox: " + problem);
  messageBox("Corvane", texts::sandboxMissing);
  std::exit(1);
}

void enableWebSandbox(WebKitWebContext* context) {
  webkit_web_context_set_sandbox_enabled(context, TRUE);
}

// The start-up sequence and the end of the run, the same on every host.
#include <cstdio>
#include <memory>
#include <string>

#include "base/log.h"
#include "base/paths.h"
#include "base/platform.h"
#include "bridge/bridge.h"
#include "settings/policy.h"
#include "settings/settings.h"
#include "setup_page/setup_page.h"
#include "shell/admin_settings.h"
#include "shell/host.h"
#include "shell/texts.h"

namespace {

// The address of this run: the administrator's settings, the stored
// address and the defaults; the settings file is only read.
serverChoice chooseRunServer() {
  adminSettings admin = readAdminSettings();
  serverChoice choice =
      chooseServer(admin.Policy, loadStoredServer(), admin.MachineDefault, builtInDefaultServer());
  for (const std::string& line : choice.Ignored) logLine(line);
  return choice;
}

std::string profileFolderIn(const std::string& dataFolder) {
  return usesWindowsPaths() ? joinWindowsPath(dataFolder, "webview")
                            : joinPosixPath(dataFolder, "webview");
}

hostSettings creationSettings(const std::string& profileFolder, const std::string& firstAddress,
                              bool serverLocked) {
  hostSettings settings;
  settings.Title = displayName;
  settings.Width = 1360;
  settings.Height = 860;
  settings.ProfileFolder = profileFolder;
  settings.FirstAddress = firstAddress;
  settings.OffersChangeServer = !serverLocked;
  return settings;
}

// Leaving main destroys the host. Normally the window is gone by then and the
// close it posts has no effect; nothing waits for it.
struct teardown {
  host& Window;
  ~teardown() { Window.destroy(); }
};

}  // namespace

int main(int argc, char** argv) {
  // Refused before anything is created or read.
  startOptions options = readStartOptions(argc, argv);
  if (!options.Usage.empty()) {
    std::fprintf(stderr, "%s\n", options.Usage.c_str());
    return 2;
  }
  std::string profileFolder = profileFolderIn(dataDir());
  // Read before the window is made, so the host can start reaching the
  // server while it sets up; and before a hand-over, so a locked server's
  // --change-server is answered here and never reaches the running window.
  serverChoice choice = chooseRunServer();
  if (choice.Locked && options.ChangeServer) {
    logLine("the administrator set the server: the setup page is not shown");
    messageBox(displayName, texts::lockedServer);
    return 0;
  }
  if (handedToRunningProgram(options, profileFolder)) return 0;
  // The page functions keep a reference to it, so it outlives the bridge.
  config settings;
  settings.Server = choice.Server;
  // Made before the window it works through, and let go of after it.
  pageBridge bridge;
  bridge.ServerLocked = choice.Locked;
  bool opensServer = !options.ChangeServer && !settings.Server.empty();
  std::unique_ptr<host> window = createHost(
      creationSettings(profileFolder, opensServer ? settings.Server : "", choice.Locked), bridge);
  if (!window) {
    std::string missing = missingBrowserText();
    if (!missing.empty()) messageBox(displayName, missing);
    return 0;
  }
  teardown guard{*window};

  window->setSize(960, 640, sizeHint::minimum);
  // Registered before the first navigation, so the first page has them.
  registerPageBridge(bridge, settings, hostPlatformName());
  if (options.ChangeServer) {
    queueChangeServer(bridge);  // the way back, asked for at start: nothing is loaded
  } else if (opensServer) {
    window->navigate(settings.Server);  // as stored, unchanged
  } else {
    showSetupPage(bridge, "");
  }

  window->run();
  logDroppedForGoneDocuments(bridge);
  // Actions still queued are dropped with the bridge.
  return 0;
}

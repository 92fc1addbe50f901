#include "settings/settings.h"

#include "base/json.h"
#include "base/paths.h"
#include "base/platform.h"
#include "base/utf.h"

namespace {

constexpr const char* folderName = "CorvaneApp";
constexpr const char* fileName = "config.json";

std::string joinPath(const std::string& first, const std::string& second) {
  return usesWindowsPaths() ? joinWindowsPath(first, second) : joinPosixPath(first, second);
}

std::string firstNonEmpty(const std::string& a, const std::string& b) { return a.empty() ? b : a; }

}  // namespace

std::string dataDirFor(bool windowsPaths, const std::string& appData,
                       const std::string& xdgConfigHome, const std::string& home) {
  if (windowsPaths) return joinWindowsPath(appData, folderName);
  std::string homeConfig = home.empty() ? std::string() : joinPosixPath(home, ".config");
  std::string base = firstNonEmpty(appData, firstNonEmpty(xdgConfigHome, homeConfig));
  return joinPosixPath(base, folderName);
}

std::string dataDir() {
  bool windows = usesWindowsPaths();
  std::string path = dataDirFor(windows, environmentVariable("APPDATA"),
                                windows ? "" : environmentVariable("XDG_CONFIG_HOME"),
                                windows ? "" : environmentVariable("HOME"));
  makeFolders(path);  // the outcome is not looked at: a later read or write tells
  return path;
}

std::string serverFromSettingsText(const std::string& bytes) {
  jsonReadResult read = readJson(bytes, 1);  // only the top-level members matter
  if (!read.Error.empty() || read.Value.Kind != jsonKind::object) return std::string();
  std::string server;
  for (const jsonMember& member : read.Value.Members) {
    if (keyMatches(member.Key, "server") && member.Value.Kind == jsonKind::string)
      server = member.Value.Text;
  }
  if (server.find('\0') != std::string::npos) return std::string();
  return server;
}

std::string loadStoredServer() {
  auto [bytes, readable] = readWholeFile(joinPath(dataDir(), fileName));
  return readable ? serverFromSettingsText(bytes) : std::string();
}

std::string loadConfig() {
  config stored{loadStoredServer()};
  if (stored.Server.empty()) stored.Server = builtInDefaultServer();
  return stored.Server;
}

std::string settingsText(const std::string& address) {
  return "{\n  \"server\": " + writeJsonString(address) + "\n}";
}

bool saveConfig(const std::string& address) {
  config record{address};
  return replaceFileDurably(joinPath(dataDir(), fileName), settingsText(record.Server));
}

// Where the server address lives between runs: the data folder and the
// settings file config.json inside it.
#pragma once

#include <string>

// The run's settings record; an empty Server means no address is set.
struct config {
  std::string Server;
};

// The built-in default server address (a build setting, may be empty).
std::string builtInDefaultServer();

// The data folder, created with its parents when missing. Never fails: the
// path is returned whether or not the folder could be made.
std::string dataDir();

// The data folder for given environment values, without touching the disk.
// Windows: APPDATA joined with CorvaneApp by Windows rules. Elsewhere: the
// first non-empty of APPDATA, XDG_CONFIG_HOME and HOME/.config, joined with
// CorvaneApp by POSIX rules.
std::string dataDirFor(bool windowsPaths, const std::string& appData,
                       const std::string& xdgConfigHome, const std::string& home);

// The stored server address; empty when none usable is stored (as below).
// Never writes.
std::string loadStoredServer();

// The stored server address, or the built-in default when none usable is
// stored (no file, not well-formed, no non-empty "server" string, or a value
// holding NUL, which no browser could be given). Never writes.
std::string loadConfig();

// The address as a stored value would read back, from the settings file's
// bytes; empty when nothing usable is in them.
std::string serverFromSettingsText(const std::string& bytes);

// The exact bytes saveConfig writes for an address: three lines, no final
// line feed.
std::string settingsText(const std::string& address);

// Replaces the settings file atomically (replaceFileDurably: a temporary
// file of its own, the old file's permissions kept, a symbolic link
// followed; written in place only where the folder takes no new file).
// False when nothing was written: the old file stays as it was, and the
// caller keeps the address in memory or reports the failure.
bool saveConfig(const std::string& address);

// The administrator's settings on Linux: one JSON file for every user of
// the machine. Linux has no per-machine installer default; a packager who
// wants one sets the policy's server without the lock.
#include "shell/admin_settings.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/json.h"
#include "base/log.h"
#include "base/platform.h"

namespace {

bool fileIsMissing(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

adminSettings readAdminSettings() {
  std::string path =
      policyFilePath(environmentVariable("CORVANE_POLICY_FILE"), !fileIsMissing(machinePolicyFile));
  auto [bytes, readable] = readWholeFile(path);
  if (!readable) {
    // No file is the usual case: no administrator set anything.
    if (!fileIsMissing(path)) {
      logLine("the policy file " + writeJsonString(path) + " cannot be read and is ignored");
    }
    return {};
  }
  policyRead read = policyFromJson(bytes);
  if (!read.Error.empty()) {
    logLine("the policy file " + writeJsonString(path) + " is ignored: " + read.Error);
    return {};
  }
  return {read.Policy, std::string()};
}

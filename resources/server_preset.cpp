#include "resources/server_preset.h"

#include <optional>
#include <string_view>

#include "base/ascii.h"
#include "base/json.h"
#include "base/log.h"
#include "settings/normalize.h"
#include "settings/settings.h"

namespace {

constexpr std::string_view optionName = "/server";

struct serverOption {
  presetStatus Status;  // presetDone when Text holds the one address given
  std::string Text;
};

// The installer ignores arguments it does not know, so a misspelt
// "/SERVER address" would install without the address the administrator
// meant; anything beginning with the option's name must be the option.
serverOption findServerOption(const std::vector<std::string>& arguments) {
  std::optional<std::string> found;
  for (const std::string& argument : arguments) {
    if (!startsWithIgnoringAsciiCase(argument, optionName)) continue;
    if (argument.size() == optionName.size() || argument[optionName.size()] != '=') {
      logLine("/SERVER needs an address: /SERVER=address, not " + writeJsonString(argument));
      return {presetRejected, {}};
    }
    if (found) {
      logLine("/SERVER= is given more than once");
      return {presetRejected, {}};
    }
    found = argument.substr(optionName.size() + 1);
  }
  if (!found) return {presetNotGiven, {}};
  return {presetDone, *found};
}

}  // namespace

presetStatus runServerPreset(const std::vector<std::string>& arguments) {
  if (arguments.empty() || (arguments[0] != "check" && arguments[0] != "write")) {
    logLine("usage: server_preset check|write INSTALLER-ARGUMENT...");
    return presetUsage;
  }
  serverOption option = findServerOption({arguments.begin() + 1, arguments.end()});
  if (option.Status != presetDone) return option.Status;
  auto [address, accepted] = normalize(option.Text);
  if (!accepted) {
    logLine("the /SERVER= address is not valid: " + writeJsonString(option.Text));
    return presetRejected;
  }
  if (arguments[0] == "write" && !saveConfig(address)) {
    logLine("cannot write the settings file in " + dataDir());
    return presetNotWritten;
  }
  return presetDone;
}

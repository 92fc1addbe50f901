/*
 * Picks the machine's default server: a non-empty SERVER wins, otherwise the value an earlier
 * installation left. Both are put through normalize.
 */
#include "resources/machine_default.h"

#include "base/json.h"
#include "settings/normalize.h"

machineDefault machineDefaultFor(const std::string& given, const std::string& found) {
  if (!given.empty()) {
    auto [address, accepted] = normalize(given);
    // Only a bad SERVER refuses the installation; a bad earlier value is merely dropped.
    if (!accepted) {
      return {std::string(), true,
              "Corvane: the SERVER address is not valid, nothing is installed: " +
                  writeJsonString(given)};
    }
    return {address, false, "Corvane: the machine's default server is " + address};
  }
  // Neither given: empty address, no refusal, no log line.
  if (found.empty()) return {};
  // Checked again: the value may have been changed by hand since.
  auto [address, accepted] = normalize(found);
  if (!accepted) {
    return {std::string(), false,
            "Corvane: the earlier machine default is not a valid address and is dropped: " +
                writeJsonString(found)};
  }
  return {address, false, "Corvane: the machine's default server stays " + address};
}

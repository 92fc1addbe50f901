#include "settings/policy.h"

#include "base/json.h"
#include "base/utf.h"
#include "settings/normalize.h"

namespace {

struct acceptedAddress {
  std::string Address;  // canonical; empty when not set or rejected
  bool Rejected = false;
};

acceptedAddress accepted(const std::string& given) {
  if (given.empty()) return {};
  auto [address, ok] = normalize(given);
  if (!ok) return {std::string(), true};
  return {address, false};
}

}  // namespace

serverChoice chooseServer(const serverPolicy& policy, const std::string& stored,
                          const std::string& machineDefault, const std::string& builtInDefault) {
  serverChoice choice;
  acceptedAddress fromPolicy = accepted(policy.Server);
  if (fromPolicy.Rejected) {
    // Quoted whole: the value is the administrator's, not a user's secret.
    choice.Ignored.push_back("the administrator's server address is not valid and is ignored: " +
                             writeJsonString(policy.Server));
  }
  acceptedAddress fromMachine = accepted(machineDefault);
  if (fromMachine.Rejected) {
    choice.Ignored.push_back("the machine's default server address is not valid and is ignored: " +
                             writeJsonString(machineDefault));
  }
  if (!fromPolicy.Address.empty() && policy.LockServer) {
    choice.Server = fromPolicy.Address;
    choice.Locked = true;
  } else if (!stored.empty()) {
    choice.Server = stored;
  } else if (!fromPolicy.Address.empty()) {
    choice.Server = fromPolicy.Address;
  } else if (!fromMachine.Address.empty()) {
    choice.Server = fromMachine.Address;
  } else {
    choice.Server = builtInDefault;
  }
  return choice;
}

policyRead policyFromJson(std::string_view text) {
  jsonReadResult read = readJson(text, 1);
  if (!read.Error.empty()) return {{}, "not well-formed JSON: " + read.Error};
  if (read.Value.Kind != jsonKind::object) return {{}, "not a JSON object"};
  serverPolicy policy;
  bool serverSeen = false;
  bool lockSeen = false;
  for (const jsonMember& member : read.Value.Members) {
    const jsonValue& value = member.Value;
    if (keyMatches(member.Key, "server")) {
      if (serverSeen) return {{}, "\"server\" is given more than once"};
      if (value.Kind != jsonKind::string) return {{}, "\"server\" is not a string"};
      if (value.Text.find('\0') != std::string::npos) return {{}, "\"server\" holds NUL"};
      policy.Server = value.Text;
      serverSeen = true;
    } else if (keyMatches(member.Key, "lockserver")) {
      if (lockSeen) return {{}, "\"lockServer\" is given more than once"};
      if (value.Kind != jsonKind::boolean) return {{}, "\"lockServer\" is not true or false"};
      policy.LockServer = value.Boolean;
      lockSeen = true;
    }
  }
  return {policy, std::string()};
}

std::string policyFilePath(const std::string& environmentValue, bool machineFileExists) {
  if (machineFileExists || environmentValue.empty()) return machinePolicyFile;
  return environmentValue;
}

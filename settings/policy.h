// What an administrator sets for every user of a machine, and which address
// a run opens once that, the user's stored address and the defaults meet.
// Read by each host from its system's place (the policy file on Linux, the
// registry on Windows); the settings file is never written from here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The administrator's settings as read, before any rule is applied.
struct serverPolicy {
  std::string Server;       // as the administrator wrote it; empty: none set
  bool LockServer = false;  // users may not change the address
};

// The run's address and whether the user may change it.
struct serverChoice {
  std::string Server;
  bool Locked = false;  // only with an accepted policy address
  // Why an administrator's address was not used, a log line each.
  std::vector<std::string> Ignored;
};

// Which address wins: the policy's with the lock, then the user's stored one,
// then the policy's without the lock, then the machine default, then the
// built-in default. The policy's address and the machine default go through
// the setup page's rules; a rejected one counts as not set. The stored and
// built-in addresses are used unchanged.
serverChoice chooseServer(const serverPolicy& policy, const std::string& stored,
                          const std::string& machineDefault, const std::string& builtInDefault);

// The policy file's settings: a JSON object with "server" (a string) and
// "lockServer" (true or false), each optional; other members are left for
// later versions. Error is empty when the text is such a policy; otherwise
// it says what is wrong and Policy is empty, never half read.
struct policyRead {
  serverPolicy Policy;
  std::string Error;
};
policyRead policyFromJson(std::string_view text);

// The machine's policy file on Linux, writable by the administrator only.
inline constexpr const char* machinePolicyFile = "/etc/corvane/policy.json";

// Where the Linux host reads the policy file: the machine's file whenever
// it exists, so that no user escapes a lock by the environment; else the
// file CORVANE_POLICY_FILE names, when set (for tests).
std::string policyFilePath(const std::string& environmentValue, bool machineFileExists);

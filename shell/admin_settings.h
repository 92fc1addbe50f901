// What an administrator set for every user of this machine, read by each
// host from its system's place: the policy file on Linux; on Windows the
// policy keys and the machine default an installer for all users wrote.
#pragma once

#include <string>

#include "settings/policy.h"

struct adminSettings {
  serverPolicy Policy;
  std::string MachineDefault;  // empty: none (always on Linux)
};

// Never fails: what cannot be read counts as not set, and is logged.
adminSettings readAdminSettings();

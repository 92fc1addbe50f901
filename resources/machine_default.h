// What the per-machine installer (corvane.wxs) writes as the machine's
// default server address, HKLM\Software\Corvane DefaultServer: its public
// property SERVER through the setup page's rules, or on an upgrade without
// SERVER the address an earlier installation wrote.
#pragma once

#include <string>

struct machineDefault {
  std::string Address;   // canonical, or empty: no machine default
  bool Refused = false;  // SERVER is not an address: the installation must stop
  std::string Log;       // not empty: a line for the installer's log
};

// given: the SERVER property (empty when not given); found: the value an
// earlier installation left (empty when none).
machineDefault machineDefaultFor(const std::string& given, const std::string& found);

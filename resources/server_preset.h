// The installer's helper for /SERVER=address: it reads the installer's own
// arguments, brings the address into canonical form by the rules the setup
// page applies, and stores it as the user's settings file the way Corvane
// saves it. The installer runs it from its temporary folder; it is never
// installed.
//
//   server_preset.exe check ARGUMENT...   is there a usable /SERVER=address?
//   server_preset.exe write ARGUMENT...   the same, then the settings file
//
// The ARGUMENTs are the installer's, as the system split its command line.
#pragma once

#include <string>
#include <vector>

// The helper's exit statuses, which the installer reads.
enum presetStatus : int {
  presetDone = 0,        // check: an accepted address; write: it is stored
  presetNotGiven = 1,    // no argument begins with /SERVER
  presetRejected = 2,    // not an address the setup page accepts, "/SERVER" with no
                         // "=address", or more than one /SERVER argument
  presetNotWritten = 3,  // the settings file could not be written; the old one stays
  presetUsage = 4,       // neither check nor write
};

// Runs the helper on its arguments (UTF-8, without the program's name);
// logs why it did not succeed.
presetStatus runServerPreset(const std::vector<std::string>& arguments);

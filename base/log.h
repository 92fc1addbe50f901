// The log: one line per message on standard error, prefixed with the local
// date and time as "YYYY/MM/DD HH:MM:SS ".
#pragma once

#include <string>
#include <string_view>

void logLine(std::string_view message);

// The line as logLine writes it, for a given time (seconds since the epoch).
std::string formatLogLine(long long secondsSinceEpoch, std::string_view message);

/*
 * Formats a message as a line prefixed with the local time, and writes it to standard error under
 * a mutex, flushing after each line.
 */
#include "base/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace {
std::mutex logMutex;  // localtime's buffer and interleaved lines
}

std::string formatLogLine(long long secondsSinceEpoch, std::string_view message) {
  std::time_t when = static_cast<std::time_t>(secondsSinceEpoch);
  char stamp[32] = "";
  // When localtime returns null the stamp stays empty, and the line then begins with the space.
  std::tm* local = std::localtime(&when);
  if (local != nullptr) std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", local);
  std::string line = stamp;
  line += ' ';
  line.append(message);
  line += '\n';
  return line;
}

void logLine(std::string_view message) {
  // The lock covers both localtime's shared result and the write, so concurrent calls neither
  // corrupt the stamp nor interleave lines.
  std::lock_guard<std::mutex> lock(logMutex);
  std::string line = formatLogLine(static_cast<long long>(std::time(nullptr)), message);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

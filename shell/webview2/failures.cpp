/*
 * Formats an HRESULT as eight hexadecimal digits for log lines, and ends the process, after a log
 * line when set-up fails.
 */
#include "shell/webview2/failures.h"

#include <cstdio>

#include "base/log.h"

std::string hex8(HRESULT code) {
  char text[9];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(code));
  return text;
}

void endProcess(int status) {
  // ExitProcess skips the C runtime's cleanup, so stderr is flushed here first.
  std::fflush(stderr);
  ExitProcess(static_cast<UINT>(status));
}

void failSetUp(const std::string& what, HRESULT code) {
  logLine(what + hex8(code));
  endProcess(1);
}

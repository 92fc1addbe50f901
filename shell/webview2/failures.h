// How the Windows host reports a failed call: the HRESULT as a log line
// shows it, and the end of a run that cannot go on.
#pragma once

#include <windows.h>

#include <string>

// Eight lower-case hexadecimal digits, as the log lines give every HRESULT.
std::string hex8(HRESULT code);

// Ends the process without running static destructors: this may be inside
// a callback of the runtime, whose DLL is still calling in.
[[noreturn]] void endProcess(int status);

// A failure while the browser is created or set up ends the run at once,
// with status 1, after the log line `what` followed by the code.
[[noreturn]] void failSetUp(const std::string& what, HRESULT code);

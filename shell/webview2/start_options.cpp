// The Windows program takes no command-line arguments: whatever a shortcut
// passes is ignored, and the way back to the setup page is the window's
// system menu.
#include "shell/host.h"

startOptions readStartOptions(int, const char* const*) { return startOptions(); }

bool handedToRunningProgram(const startOptions&, const std::string&) { return false; }

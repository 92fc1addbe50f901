#include "settings/settings.h"

// Kept in its own file so that a test can link a different default.
std::string builtInDefaultServer() { return CORVANE_DEFAULT_SERVER; }

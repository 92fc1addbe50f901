// Rules of the Windows host that need no Windows call, so that they are
// tested on any system.
#pragma once

#include <string_view>

// Where a window of the given length starts so that it is centred on a
// screen of the given length: the floor of half the difference, negative when
// the window is the larger.
int centredOrigin(int screenLength, int windowLength);

// A runtime version folder's name ("131.0.2903.146") read as four numbers
// and compared with the oldest runtime the loader accepts, 86.0.616.0.
// False for any other form.
bool runtimeVersionAccepted(std::wstring_view versionFolderName);

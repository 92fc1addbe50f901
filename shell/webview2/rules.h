// Rules of the Windows host that need no Windows call, so that they are
// tested on any system.
#pragma once

#include <string>
#include <string_view>

// Where a window of the given length starts so that it is centred on a
// screen of the given length: the floor of half the difference, negative when
// the window is the larger.
int centredOrigin(int screenLength, int windowLength);

// A runtime version folder's name ("131.0.2903.146") read as four numbers
// and compared with the oldest runtime the loader accepts, 86.0.616.0.
// False for any other form.
bool runtimeVersionAccepted(std::wstring_view versionFolderName);

// The release channel preference of WebView2's policies, as text: "1", read
// as a decimal number, asks for the least stable channel first.
bool leastStableChannelFirst(std::wstring_view preference);

// A browser folder named by an administrator (WebView2's policy or its
// environment variable) in a form that can be used as a folder: not empty,
// no control characters, not longer than a Windows path may be, and never
// relative to the current folder of a drive ("C:runtime").
bool browserFolderUsable(std::wstring_view folder);

// Whether the folder lies in the Edge browser's own installation
// (contains "\Edge\Application\", in any case), which WebView2 refuses.
bool insideEdgeBrowserFolder(std::wstring_view folder);

// The runtime library in a runtime folder; a relative folder is taken as
// relative to the program's own folder.
std::wstring runtimeLibraryIn(std::wstring_view folder, std::wstring_view programFolder);

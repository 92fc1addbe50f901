// Rules of the Windows host that need no Windows call, so that they are
// tested on any system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// Events of one kind, kept for as long as they count.
class recentEvents {
 public:
  // Notes one at nowMs; how many came within the last spanMs milliseconds,
  // this one included.
  int add(unsigned long long nowMs, unsigned long long spanMs);
  void clear() { Times.clear(); }

 private:
  std::vector<unsigned long long> Times;
};

// The page's process does not respond, and the runtime says so again every
// few seconds until it does. Reports that follow one another within gapMs
// are one spell; a report after a longer silence starts a new one.
class unresponsiveWatch {
 public:
  unresponsiveWatch(unsigned long long askAfterMs, unsigned long long gapMs)
      : AskAfter(askAfterMs), Gap(gapMs) {}
  // Notes a report at nowMs: true when the spell has lasted askAfterMs, so
  // the user is to be asked.
  bool reported(unsigned long long nowMs);
  // The user chose to wait: the spell counts again from nowMs.
  void waited(unsigned long long nowMs) { Since = nowMs; }
  // The page was loaded again: no spell.
  void clear() { InSpell = false; }

 private:
  unsigned long long AskAfter;
  unsigned long long Gap;
  bool InSpell = false;
  unsigned long long Since = 0;
  unsigned long long Last = 0;
};

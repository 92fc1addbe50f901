/*
 * Pure checks and arithmetic for the Windows host: window centring, parsing of runtime version
 * folders and the channel preference, checks on folders an administrator names, and the runtime
 * library path. Two small timers count process exits and unresponsive spells from millisecond
 * stamps the caller passes in.
 */
#include "shell/webview2/rules.h"

#include <array>
#include <cwctype>

int centredOrigin(int screenLength, int windowLength) {
  // Example: screen 1279 and window 1360 give a difference of -81; (1 + 81) / 2 is 41, so -41, the
  // floor of -40.5.
  int difference = screenLength - windowLength;
  // Integer division truncates towards zero; the position rounds down.
  return difference >= 0 ? difference / 2 : -((1 - difference) / 2);
}

bool runtimeVersionAccepted(std::wstring_view versionFolderName) {
  constexpr std::array<unsigned long, 4> oldestRuntime = {86, 0, 616, 0};
  std::array<unsigned long, 4> version{};
  std::size_t part = 0;
  bool digitSeen = false;
  for (wchar_t c : versionFolderName) {
    if (c == L'.') {
      // A dot needs digits before it, and a fifth part is refused.
      if (!digitSeen || ++part == version.size()) return false;
      digitSeen = false;
    } else if (c >= L'0' && c <= L'9') {
      // Each part stays near or below 1e9, so it fits a 32-bit unsigned long without wrapping.
      if (version[part] > 100000000UL) return false;  // no real version part is this long
      version[part] = version[part] * 10 + static_cast<unsigned long>(c - L'0');
      digitSeen = true;
    } else {
      return false;
    }
  }
  // Exactly four parts with a digit in the last: "86.0.616" ends while part is still 2.
  if (part != version.size() - 1 || !digitSeen) return false;
  return version >= oldestRuntime;
}

bool leastStableChannelFirst(std::wstring_view preference) {
  if (preference.empty()) return false;
  unsigned long value = 0;
  for (wchar_t c : preference) {
    if (c < L'0' || c > L'9') return false;
    // The value never exceeds 19, so it cannot overflow; leading zeros pass, so "01" reads as 1.
    if (value > 1) return false;  // already not 1, however it goes on
    value = value * 10 + static_cast<unsigned long>(c - L'0');
  }
  return value == 1;
}

namespace {

constexpr std::size_t longestWindowsPath = 32767;

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool startsWithDrive(std::wstring_view path) {
  return path.size() >= 2 && path[1] == L':' &&
         ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

bool isRelative(std::wstring_view path) {
  return !startsWithDrive(path) && !(!path.empty() && isSeparator(path[0]));
}

}  // namespace

bool browserFolderUsable(std::wstring_view folder) {
  if (folder.empty() || folder.size() > longestWindowsPath) return false;
  for (wchar_t c : folder)
    if (c < 0x20 || c == 0x7F) return false;
  // "C:runtime" is relative to whatever folder drive C: is in at the moment.
  if (startsWithDrive(folder) && (folder.size() == 2 || !isSeparator(folder[2]))) return false;
  return true;
}

bool insideEdgeBrowserFolder(std::wstring_view folder) {
  std::wstring normalised;
  for (wchar_t c : folder)
    normalised += c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  // A separator is needed on both sides, so "EdgeWebView" does not match, and neither does a path
  // that ends in "Application" with nothing after it.
  return normalised.find(L"\\edge\\application\\") != std::wstring::npos;
}

std::wstring runtimeLibraryIn(std::wstring_view folder, std::wstring_view programFolder) {
  std::wstring library;
  // A leading separator ("\Runtime") counts as rooted, not relative, and is used as given.
  if (isRelative(folder)) {
    library = programFolder;
    if (!library.empty() && !isSeparator(library.back())) library += L'\\';
  }
  library += folder;
  if (!library.empty() && !isSeparator(library.back())) library += L'\\';
  return library + L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";
}

int recentEvents::add(unsigned long long nowMs, unsigned long long spanMs) {
  // Unsigned subtraction: an event exactly spanMs old is dropped, and one stamped after nowMs
  // wraps to a huge age and is dropped too.
  std::erase_if(Times, [&](unsigned long long then) { return nowMs - then >= spanMs; });
  Times.push_back(nowMs);
  return static_cast<int>(Times.size());
}

bool unresponsiveWatch::reported(unsigned long long nowMs) {
  // A silence strictly longer than Gap starts a new spell at nowMs.
  if (!InSpell || nowMs - Last > Gap) {
    InSpell = true;
    Since = nowMs;
  }
  Last = nowMs;
  return nowMs - Since >= AskAfter;
}

#include "shell/webview2/rules.h"

#include <array>

int centredOrigin(int screenLength, int windowLength) {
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
      if (!digitSeen || ++part == version.size()) return false;
      digitSeen = false;
    } else if (c >= L'0' && c <= L'9') {
      if (version[part] > 100000000UL) return false;  // no real version part is this long
      version[part] = version[part] * 10 + static_cast<unsigned long>(c - L'0');
      digitSeen = true;
    } else {
      return false;
    }
  }
  if (part != version.size() - 1 || !digitSeen) return false;
  return version >= oldestRuntime;
}

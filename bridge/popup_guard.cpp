#include "bridge/popup_guard.h"

std::string outsidePopups(std::string_view script, std::string_view popupTest) {
  if (popupTest.empty()) return std::string(script);
  std::string guarded = "if (!(";
  guarded += popupTest;
  guarded += ")) {\n";
  guarded += script;
  guarded += "\n}";
  return guarded;
}

/*
 * Fills the popup-guard template with the test and the script; with no test the script is returned
 * unchanged.
 */
#include "bridge/popup_guard.h"

#include "base/template_fill.h"
#include "pages/page_resources.h"

std::string outsidePopups(std::string_view script, std::string_view popupTest) {
  if (popupTest.empty()) return std::string(script);
  const templateValue values[] = {{"POPUP_TEST", popupTest}, {"SCRIPT", script}};
  return fillTemplate(outsidePopupsTemplate(), values);
}

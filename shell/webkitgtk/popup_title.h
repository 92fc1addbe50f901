// A popup window's title (popup_title_rules.h): the origin of the document
// it shows, from the moment that document is committed, then its title.
#pragma once

#include "shell/webkitgtk/browser_window.h"

void attachPopupTitle(browserWindow& popup);

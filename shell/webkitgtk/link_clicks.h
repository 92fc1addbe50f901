// Links the user opens with a modifier or the middle button (link_clicks.cpp).
#pragma once

struct browserWindow;

void attachLinkClicks(browserWindow& window);

// The browser's own keys, buttons and wheel in a window (browser_keys.cpp).
#pragma once

struct browserWindow;

void attachBrowserKeys(browserWindow& window);

// Closing windows without losing a page's unsaved work (closing.cpp).
#pragma once

struct browserWindow;

void attachSafeClosing(browserWindow& window);

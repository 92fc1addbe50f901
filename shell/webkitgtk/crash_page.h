// The page shown when the web process ends (crash_page.cpp).
#pragma once

struct browserWindow;

void attachCrashPage(browserWindow& window);

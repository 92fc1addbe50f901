// The pages shown for a load that failed (load_errors.cpp).
#pragma once

struct browserWindow;

void attachLoadErrorPages(browserWindow& window);

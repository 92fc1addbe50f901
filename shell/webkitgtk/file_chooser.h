// The file chooser a page's file field opens (file_chooser.cpp).
#pragma once

struct browserWindow;

void attachFileChooser(browserWindow& window);

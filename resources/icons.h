// The window icon images, built into the program from the committed PNG files
// (library corvane_icons, plain C++, no toolkit).
#pragma once

#include <string_view>
#include <vector>

// Complete PNG files, largest first: 256, 48, 32 and 16 pixels square. The
// views point at static data and stay valid for the whole run.
std::vector<std::string_view> windowIconPngs();

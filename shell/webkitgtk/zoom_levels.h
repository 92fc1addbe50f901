// The zoom level the user chose for each host, as the browser profile
// keeps it: a small JSON object of host and level, as plain text, so the
// rules are tested without a display.
#pragma once

#include <map>
#include <string>
#include <string_view>

using zoomLevels = std::map<std::string, double>;

// The name of the file in the browser profile folder.
inline constexpr const char* zoomLevelsFileName = "zoom-levels.json";

// The levels a file holds; anything else in it (a member that is no level
// of the zoom steps' range, text that is no JSON object) is left out.
zoomLevels readZoomLevels(std::string_view text);
std::string writeZoomLevels(const zoomLevels& levels);

// The host whose level a page at this address takes: the host of a web
// page in the browser's spelling (any port); empty for other pages (the
// shell's own, about:blank), which are shown at 100 %.
std::string zoomHostOf(std::string_view address);

// Records a level for the host; 100 % is no choice and is forgotten. True
// when that changed what is kept.
bool rememberZoomLevel(zoomLevels& levels, const std::string& host, double level);

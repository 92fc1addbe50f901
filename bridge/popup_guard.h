// Popups get no page functions: which documents the bridge's scripts (and a
// host's channel script beside them) stand aside in.
#pragma once

#include <string>
#include <string_view>

// The script, run only where popupTest (pageHost::popupDocumentTest) is
// false; the script unchanged where the test is empty.
std::string outsidePopups(std::string_view script, std::string_view popupTest);

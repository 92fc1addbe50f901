// The Windows host's page scripts, built into Corvane.exe from the files of
// this folder. UTF-8, LF line breaks.
#pragma once

#include <string_view>

// Dispatches a beforeunload event in the top-level page; its value says
// whether a handler asked to stay (shell/webview2/closing.cpp).
std::string_view closeAskScript();

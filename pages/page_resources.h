// The page resources of the core, built into the program from the files of
// this folder (pages/CMakeLists.txt). UTF-8, LF line breaks.
//
// A template's {{NAME}} is filled by fillTemplate (base/template_fill.h),
// one escaping for each place a value goes to: in markup, the text
// markup-escaped (markupEscaped); in a script, a text stands between double
// quotes and is filled with its JSON string's content (jsonStringContent),
// a number, a JSON value or a piece of script of our own stands bare.
#pragma once

#include <string_view>

// The setup page (setup_page.html, with page_style.css and page_key.js
// written into it): {{NAME}}, {{URL}} and {{ERR}} as setupPage fills them,
// {{KEY}} the page's key.
std::string_view setupPageTemplate();

// The page bridge's scripts (bridge/): the binding of one page function
// ({{NAME}}), the WebView2 channel, the marker ({{PLATFORM}}), and the
// replies to call {{ID}} with a result ({{RESULT}}, JSON) or an error text
// ({{ERROR}}).
std::string_view bindingScriptTemplate();
std::string_view channelScriptText();
std::string_view markerScriptTemplate();
// A bridge script kept out of popups: {{SCRIPT}} where {{POPUP_TEST}} is false.
std::string_view outsidePopupsTemplate();
std::string_view successReplyTemplate();
std::string_view failureReplyTemplate();

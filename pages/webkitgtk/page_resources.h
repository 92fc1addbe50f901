// The Linux host's pages, page-side scripts and the download notice's
// stylesheet, built into the program from the files of this folder. UTF-8,
// LF line breaks; each template's values are those its file names, filled
// as pages/page_resources.h says.
#pragma once

#include <string_view>

// The shell's own pages in a window (shell_page.html, with the setup page's
// stylesheet and key lines written into it): values and sections as
// shell/webkitgtk/shell_pages.cpp fills them.
std::string_view shellPageTemplate();

// The page-side channel over the WebKit message handler, the test that
// tells a popup's document ({{POPUP_MARK}}: the user-agent mark), the call of a document's own
// function in the document named, and the function a reply runs as
// (shell/webkitgtk/host.cpp).
std::string_view channelScriptTemplate();
std::string_view popupTestTemplate();
std::string_view inDocumentTemplate();
std::string_view replyFunctionTemplate();

// The watch of the gestures the page sees first (page_first.cpp).
std::string_view pageFirstTemplate();

// The wrap of window.print() in the page's world and the report of each ask
// in a world of ours (printing.cpp).
std::string_view printAskScript();
std::string_view printReportTemplate();

// The download notice's card, a GTK stylesheet (download_notice.cpp).
std::string_view downloadNoticeStyle();

// The shell's own pages in a window's view (shell_page_actions.cpp).
#pragma once

#include <gio/gio.h>

#include <string>

struct browserWindow;

// A page is shown in place of the document for address; its buttons reach
// the host only with the nonce the page was made with (randomHexToken), and
// only while it is on screen (viewPage). The certificate, when given, is
// the one its continue button accepts.
void prepareShellPages(browserWindow& window);
// The key to the page functions for a shell page about to be shown in the
// window (bridge/sender.h): fresh in the main window, empty in a popup.
std::string shellPageKeyFor(const browserWindow& window);
void showShellPage(browserWindow& window, const std::string& html, const std::string& address,
                   const std::string& nonce, GTlsCertificate* certificate);

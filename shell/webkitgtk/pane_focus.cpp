// F6 and Shift+F6, as in Chromium: the keyboard goes round the parts of the
// window, top to bottom: the bars above the page (the find bar, while it is
// open), the page, the download notices (while any is shown). A part that
// shows nothing to focus is passed over.
#include "shell/webkitgtk/pane_focus.h"

#include <array>

#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/download_notice.h"

namespace {

enum class pane { bars, page, notices };

constexpr std::array<pane, 3> panes = {pane::bars, pane::page, pane::notices};

pane paneWithFocus(browserWindow& window) {
  GtkWidget* focus = gtk_window_get_focus(window.Window);
  if (focus != nullptr && gtk_widget_is_ancestor(focus, GTK_WIDGET(window.Bars))) {
    return pane::bars;
  }
  if (focus != nullptr && gtk_widget_is_ancestor(focus, GTK_WIDGET(window.Notices))) {
    return pane::notices;
  }
  return pane::page;
}

bool focusPane(browserWindow& window, pane target) {
  switch (target) {
    case pane::bars:
      return gtk_widget_get_visible(GTK_WIDGET(window.Bars)) &&
             gtk_widget_child_focus(GTK_WIDGET(window.Bars), GTK_DIR_TAB_FORWARD);
    case pane::page:
      gtk_widget_grab_focus(GTK_WIDGET(window.View));
      return true;
    case pane::notices:
      return focusNewestNotice(window);
  }
  return false;
}

}  // namespace

void focusNextPane(browserWindow& window, bool backwards) {
  std::size_t at = 0;
  pane current = paneWithFocus(window);
  while (panes[at] != current) ++at;
  for (std::size_t step = 1; step < panes.size(); ++step) {
    std::size_t next =
        backwards ? (at + panes.size() - step) % panes.size() : (at + step) % panes.size();
    if (focusPane(window, panes[next])) return;
  }
}

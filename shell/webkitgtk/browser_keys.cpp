// The browser keys of every window, as WebView2 gives them: reload, back
// and forward, zoom (keys and Ctrl+wheel), print, find; and, as in
// Chromium, full screen and Ctrl+W closing a popup.
//
// Like Chromium, the page sees each key first: a key the page takes (its
// keydown handler calls preventDefault, or a text field uses it) does
// nothing more. WebKit hands a key the page left alone back to the window,
// whose own handling (focus moves, mnemonics) runs first; these handlers
// run after it, connected after the default. Keys typed into the page's
// fields therefore keep working, and a page may keep Ctrl+F or Ctrl+P for
// itself, as it can in Edge. Two things WebKit never hands back are taken
// before the page instead, unless the page has the keyboard: Alt+Left and
// Alt+Right (WebKit keeps every arrow key), and the same for Ctrl+wheel
// over the page; the page sees them first and a script tells which it left
// alone (page_first.cpp). The mouse's side buttons are taken before the
// page: WebKit would follow a link under the pointer with them.
#include <string>

#include "base/log.h"
#include "shell/webkitgtk/browser_key_rules.h"
#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/page_first.h"
#include "shell/webkitgtk/printing.h"

namespace {

// The mouse's side buttons.
constexpr guint backButton = 8;
constexpr guint forwardButton = 9;

constexpr const char* wheelKey = "corvane-zoom-wheel";
constexpr const char* notchesKey = "corvane-zoom-notches";

keyModifiers modifiersOf(guint state) {
  keyModifiers modifiers;
  modifiers.Control = (state & GDK_CONTROL_MASK) != 0;
  modifiers.Shift = (state & GDK_SHIFT_MASK) != 0;
  modifiers.Alt = (state & GDK_MOD1_MASK) != 0;
  return modifiers;
}

void zoomTo(WebKitWebView* view, double level) {
  if (level != webkit_web_view_get_zoom_level(view)) webkit_web_view_set_zoom_level(view, level);
}

void zoomBy(WebKitWebView* view, int notches) {
  double level = webkit_web_view_get_zoom_level(view);
  for (; notches > 0; --notches) level = nextZoomIn(level);
  for (; notches < 0; ++notches) level = nextZoomOut(level);
  zoomTo(view, level);
}

// Opened once the key's handling is over rather than inside it.
gboolean printLater(gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  browserWindow* window = browserWindowOfView(view);
  if (window != nullptr && gtk_widget_get_visible(GTK_WIDGET(window->Window))) {
    showPrintDialog(*window, nullptr);
  }
  g_object_unref(view);
  return G_SOURCE_REMOVE;
}

bool developerExtrasOn(WebKitWebView* view) {
  return webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view)) != FALSE;
}

// Without developer extras (debug off) WebKit has no inspector to show.
void showDeveloperTools(WebKitWebView* view) {
  if (developerExtrasOn(view)) webkit_web_inspector_show(webkit_web_view_get_inspector(view));
}

// GTK's own inspector answers Ctrl+Shift+I and Ctrl+Shift+D in any window
// once a user's settings allow it; with debug off it stays closed too. The
// signal has no accumulator, so only stopping it keeps GTK's handler out.
gboolean onGtkInspectorAsked(GtkWindow* gtkWindow, gboolean, gpointer) {
  browserWindow* window = browserWindowOf(GTK_WIDGET(gtkWindow));
  if (window == nullptr || developerExtrasOn(window->View)) return FALSE;
  g_signal_stop_emission_by_name(gtkWindow, "enable-debugging");
  return TRUE;
}

bool isFullScreen(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  return surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN);
}

void toggleFullScreen(GtkWindow* window) {
  if (isFullScreen(window)) {
    gtk_window_unfullscreen(window);
  } else {
    gtk_window_fullscreen(window);
  }
}

bool perform(browserWindow& window, browserAction action) {
  WebKitWebView* view = window.View;
  switch (action) {
    case browserAction::none:
      return false;
    case browserAction::reload:
      webkit_web_view_reload(view);
      return true;
    case browserAction::reloadBypassingCache:
      webkit_web_view_reload_bypass_cache(view);
      return true;
    case browserAction::back:
      if (webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
      return true;
    case browserAction::forward:
      if (webkit_web_view_can_go_forward(view)) webkit_web_view_go_forward(view);
      return true;
    case browserAction::zoomIn:
      zoomBy(view, 1);
      return true;
    case browserAction::zoomOut:
      zoomBy(view, -1);
      return true;
    case browserAction::zoomReset:
      zoomTo(view, 1.0);
      return true;
    case browserAction::print:
      g_idle_add(&printLater, g_object_ref(view));
      return true;
    case browserAction::find:
      openFindBar(window);
      return true;
    case browserAction::findNext:
      findAgain(window, false);
      return true;
    case browserAction::findPrevious:
      findAgain(window, true);
      return true;
    case browserAction::developerTools:
      showDeveloperTools(view);
      return true;
    case browserAction::nextPane:
      focusNextPane(window, false);
      return true;
    case browserAction::previousPane:
      focusNextPane(window, true);
      return true;
    case browserAction::fullScreen:
      toggleFullScreen(window.Window);
      return true;
    case browserAction::closeWindow:
      // As in Chromium's popups; the main window, like WebView2's, leaves
      // the key to its page.
      if (window.IsMain) return false;
      gtk_window_close(window.Window);
      return true;
  }
  return false;
}

gboolean performKey(GtkWidget* widget, GdkEventKey* event) {
  browserWindow* window = browserWindowOf(widget);
  if (window == nullptr) return FALSE;
  return perform(*window, actionForKey(event->keyval, modifiersOf(event->state))) ? TRUE : FALSE;
}

gboolean onKeyBeforePage(GtkWidget* widget, GdkEventKey* event, gpointer) {
  browserWindow* window = browserWindowOf(widget);
  browserAction action = actionForKey(event->keyval, modifiersOf(event->state));
  // A page may keep F11, but in full screen, where the window has no frame
  // to leave by, F11 is the window's, as in Chromium: no page holds it there.
  if (window != nullptr && action == browserAction::fullScreen && isFullScreen(window->Window)) {
    return perform(*window, action) ? TRUE : FALSE;
  }
  if (!isSeenBeforePage(event->keyval)) return FALSE;
  // The page has the keyboard: it sees the key first.
  if (window != nullptr && action != browserAction::none &&
      gtk_window_get_focus(window->Window) == GTK_WIDGET(window->View)) {
    notePageGesture(*window);
    return FALSE;
  }
  return performKey(widget, event);
}

gboolean onKeyLeftByPage(GtkWidget* widget, GdkEventKey* event, gpointer) {
  return isSeenBeforePage(event->keyval) ? FALSE : performKey(widget, event);
}

gboolean onSideButton(GtkWidget* widget, GdkEventButton* event, gpointer) {
  browserWindow* window = browserWindowOf(widget);
  if (window == nullptr || (event->button != backButton && event->button != forwardButton)) {
    return FALSE;
  }
  // A quick second press arrives as a double press as well; it is one more.
  if (event->type == GDK_BUTTON_PRESS) {
    perform(*window, event->button == backButton ? browserAction::back : browserAction::forward);
  }
  return TRUE;
}

int* pendingNotchesOf(WebKitWebView* view) {
  auto* pending = static_cast<int*>(g_object_get_data(G_OBJECT(view), notchesKey));
  if (pending == nullptr) {
    pending = g_new0(int, 1);
    g_object_set_data_full(G_OBJECT(view), notchesKey, pending, &g_free);
  }
  return pending;
}

// Ctrl+wheel: a notch up zooms in. Smooth deltas are added up to notches.
gboolean onScroll(GtkWidget* widget, GdkEventScroll* event, gpointer) {
  if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return FALSE;
  auto* view = WEBKIT_WEB_VIEW(widget);
  int notches = 0;
  if (event->direction == GDK_SCROLL_UP) notches = 1;
  if (event->direction == GDK_SCROLL_DOWN) notches = -1;
  if (event->direction == GDK_SCROLL_SMOOTH) {
    auto* pending = static_cast<double*>(g_object_get_data(G_OBJECT(view), wheelKey));
    if (pending == nullptr) {
      pending = g_new0(double, 1);
      g_object_set_data_full(G_OBJECT(view), wheelKey, pending, &g_free);
    }
    notches = -wheelNotches(*pending, event->delta_y);
  }
  if (event->direction == GDK_SCROLL_LEFT || event->direction == GDK_SCROLL_RIGHT) return FALSE;
  // Zoomed once the page has left the wheel alone (pageAnswered).
  *pendingNotchesOf(view) += notches;
  browserWindow* window = browserWindowOf(widget);
  if (window != nullptr) notePageGesture(*window);
  return FALSE;
}

}  // namespace

void pageAnswered(browserWindow& window, pageGesture gesture, bool taken) {
  if (gesture == pageGesture::zoomWheel) {
    int* pending = pendingNotchesOf(window.View);
    int notches = *pending;
    *pending = 0;
    if (!taken && notches != 0) zoomBy(window.View, notches);
  } else if (!taken) {
    perform(window, gesture == pageGesture::back ? browserAction::back : browserAction::forward);
  }
}

void attachBrowserKeys(browserWindow& window) {
  watchPageFirst(window);
  g_signal_connect(window.Window, "enable-debugging", G_CALLBACK(&onGtkInspectorAsked), nullptr);
  g_signal_connect(window.Window, "key-press-event", G_CALLBACK(&onKeyBeforePage), nullptr);
  g_signal_connect_after(window.Window, "key-press-event", G_CALLBACK(&onKeyLeftByPage), nullptr);
  g_signal_connect(window.View, "button-press-event", G_CALLBACK(&onSideButton), nullptr);
  g_signal_connect(window.View, "scroll-event", G_CALLBACK(&onScroll), nullptr);
}

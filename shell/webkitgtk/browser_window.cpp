// The layout every window of the program shares: bars above the page, the
// page filling the rest, notices floating over its lower right corner.
#include "shell/webkitgtk/browser_window.h"

#include "base/url.h"
#include "shell/webkitgtk/browser_keys.h"
#include "shell/webkitgtk/browser_run.h"
#include "shell/webkitgtk/closing.h"
#include "shell/webkitgtk/crash_page.h"
#include "shell/webkitgtk/downloads.h"
#include "shell/webkitgtk/file_chooser.h"
#include "shell/webkitgtk/link_clicks.h"
#include "shell/webkitgtk/load_errors.h"
#include "shell/webkitgtk/new_windows.h"
#include "shell/webkitgtk/permissions.h"
#include "shell/webkitgtk/printing.h"
#include "shell/webkitgtk/shell_page_actions.h"
#include "shell/webkitgtk/sign_in_dialog.h"
#include "shell/webkitgtk/zoom_memory.h"

namespace {

// The key under which a window carries its record. browserWindowOf reads the record back from the
// window through this key.
constexpr const char* recordKey = "corvane-browser-window";

// Runs when the window drops its data. The weak pointer is removed first; otherwise the opener
// going later would write nullptr into the deleted record.
void freeRecord(gpointer data) {
  auto* record = static_cast<browserWindow*>(data);
  if (record->Opener != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(record->Opener),
                                 reinterpret_cast<gpointer*>(&record->Opener));
  }
  delete record;
}

// On destroy, not with the record: a window may outlive its destroy while
// something still holds a reference to it.
void onWindowDestroyed(GtkWidget*, gpointer data) {
  // The record stays alive until the window drops it, but from destroy on it leaves Run->Windows.
  // Handlers on the view with the record as data, such as onLoadChanged, are also cut, so a view
  // that outlives its window no longer reaches the record.
  auto* record = static_cast<browserWindow*>(data);
  std::erase(record->Run->Windows, record);
  g_signal_handlers_disconnect_by_data(record->View, record);
}

// Any event outside these four maps to none.
loadStage stageOf(WebKitLoadEvent event) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      return loadStage::started;
    case WEBKIT_LOAD_REDIRECTED:
      return loadStage::redirected;
    case WEBKIT_LOAD_COMMITTED:
      return loadStage::committed;
    case WEBKIT_LOAD_FINISHED:
      return loadStage::finished;
  }
  return loadStage::none;
}

// The shell page recorded before its own load started and committed is on
// screen from that commit on; a later load replaces it.
void noteShellPageLoad(viewPage& page, WebKitLoadEvent event) {
  // Nothing was recorded by showShellPage, so there is nothing to track.
  if (page.ShellPage == nullptr) return;
  // Trace: the shell page's own STARTED arrives while it is not committed, so it stays. Its
  // COMMITTED marks it on screen. A later STARTED, or a second COMMITTED, then drops it.
  if (event == WEBKIT_LOAD_STARTED && page.ShellPage->Committed) {
    page.ShellPage.reset();
  } else if (event == WEBKIT_LOAD_COMMITTED) {
    if (page.ShellPage->Committed) {
      page.ShellPage.reset();
    } else {
      page.ShellPage->Committed = true;
    }
  }
}

// Runs before any follower, so they all read the new stage, counts and address.
void notePageLoad(viewPage& page, WebKitLoadEvent event, const char* uri) {
  page.Load = stageOf(event);
  if (event == WEBKIT_LOAD_STARTED) ++page.LoadsStarted;
  if (event == WEBKIT_LOAD_COMMITTED) {
    ++page.LoadsCommitted;
    // A null address is stored as empty.
    page.CommittedAddress = uri != nullptr ? uri : "";
  }
  noteShellPageLoad(page, event);
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* window = static_cast<browserWindow*>(data);
  notePageLoad(window->Page, event, webkit_web_view_get_uri(view));
  for (auto* seen : window->LoadFollowers) seen(*window, event);
}

}  // namespace

// A function added twice is called twice for each load event.
void followPageLoads(browserWindow& window, void (*seen)(browserWindow&, WebKitLoadEvent)) {
  window.LoadFollowers.push_back(seen);
}

// The record is owned by the window from the set_data call on; the caller must not delete it.
browserWindow* makeBrowserWindow(browserRun& run, GtkWindow* window, WebKitWebView* view,
                                 bool isMain, std::string* serverAddress) {
  auto* record = new browserWindow;
  record->Run = &run;
  record->Window = window;
  record->View = view;
  record->IsMain = isMain;
  record->ServerAddress = serverAddress;

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* bars = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* overlay = gtk_overlay_new();
  GtkWidget* notices = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_widget_set_halign(notices, GTK_ALIGN_END);
  gtk_widget_set_valign(notices, GTK_ALIGN_END);
  gtk_widget_set_margin_end(notices, 12);
  gtk_widget_set_margin_bottom(notices, 12);
  // Keeps gtk_widget_show_all on the window from showing an empty notices box.
  gtk_widget_set_no_show_all(notices, TRUE);  // shown while it holds a notice

  // The notices are an overlay on the view. Their end alignment and 12 px margins hold them at the
  // page's lower right corner.
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), notices);
  // The bars take only their natural height; the overlay expands and fills the rest.
  gtk_box_pack_start(GTK_BOX(column), bars, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), overlay, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), column);
  gtk_widget_show(bars);
  gtk_widget_show(overlay);
  gtk_widget_show(column);

  record->Bars = GTK_BOX(bars);
  record->Notices = GTK_BOX(notices);
  g_object_set_data_full(G_OBJECT(window), recordKey, record, &freeRecord);
  run.Windows.push_back(record);
  g_signal_connect(window, "destroy", G_CALLBACK(&onWindowDestroyed), record);
  // Before any concern's own handler of the view, so Page is current for them.
  g_signal_connect(view, "load-changed", G_CALLBACK(&onLoadChanged), record);
  return record;
}

// The old weak pointer is removed before the field is reused. Otherwise the previous opener's
// finalization would clear a field that now tracks another window. A null opener only clears the
// field.
void setOpener(browserWindow& popup, GtkWindow* opener) {
  if (popup.Opener != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(popup.Opener),
                                 reinterpret_cast<gpointer*>(&popup.Opener));
  }
  popup.Opener = opener;
  if (opener != nullptr) {
    g_object_add_weak_pointer(G_OBJECT(opener), reinterpret_cast<gpointer*>(&popup.Opener));
  }
}

// Climbs to the top-level widget, so any widget inside a window finds its record. The result is
// null for a widget outside a GtkWindow, or for a window not made by makeBrowserWindow.
browserWindow* browserWindowOf(GtkWidget* anyWidgetInside) {
  if (anyWidgetInside == nullptr) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(anyWidgetInside);
  if (top == nullptr || !GTK_IS_WINDOW(top)) return nullptr;
  return static_cast<browserWindow*>(g_object_get_data(G_OBJECT(top), recordKey));
}

browserWindow* browserWindowOfView(WebKitWebView* view) {
  return browserWindowOf(GTK_WIDGET(view));
}

namespace {

gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                       gpointer) {
  // Returning TRUE stops the signal, so WebKit shows no menu of its own.
  return TRUE;  // handled: no menu
}

// No browser context menu, in any window, as there are no developer tools.
void refuseContextMenu(browserWindow& window) {
  g_signal_connect(window.View, "context-menu", G_CALLBACK(&onContextMenu), nullptr);
}

}  // namespace

// Each call connects its own handlers. Where two concerns connect to the same signal with the same
// timing, GLib runs them in the order of these calls.
void attachWindowConcerns(browserWindow& window) {
  refuseContextMenu(window);
  prepareShellPages(window);
  attachNewWindows(window);
  attachLinkClicks(window);
  attachDownloadPolicy(window);
  attachLoadErrorPages(window);
  attachCrashPage(window);
  attachPermissionPrompts(window);
  attachSafeClosing(window);
  attachBrowserKeys(window);
  attachZoomMemory(window);
  attachFileChooser(window);
  attachSignIn(window);
  attachPrinting(window);
}

void nameForScreenReaders(GtkWidget* widget, const std::string& name) {
  AtkObject* accessible = gtk_widget_get_accessible(widget);
  // A widget with no accessible object is left unnamed.
  if (accessible != nullptr) atk_object_set_name(accessible, name.c_str());
}

pageBridge* pageBridgeOf(const browserWindow& window) {
  // Popups, and a window without a run, get null.
  return window.IsMain && window.Run != nullptr ? window.Run->PageBridge : nullptr;
}

std::string storedServerHost(const browserWindow& window) {
  // With no shared address, the host is empty.
  return window.ServerAddress != nullptr ? comparableHost(*window.ServerAddress) : std::string();
}

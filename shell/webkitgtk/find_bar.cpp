// The find bar above the page (Ctrl+F): a search field that searches as
// you type, previous and next, the number of matches and a close button.
// It is made on first use and then only hidden, so it keeps the last text,
// as Chromium's does.
#include "shell/webkitgtk/find_bar.h"

#include <string>

#include "shell/webkitgtk/browser_key_rules.h"
#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/texts.h"

namespace {

constexpr const char* barKey = "corvane-find-bar";

// Matches ignore case, and stepping past the last match wraps to the first, and the reverse.
constexpr guint32 findOptions =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

// The matches are counted up to this many, as Chromium does.
constexpr guint largestCounted = 1000;

// One per window, made on first use by makeBar and reached again through the bar widget (barOf,
// barOfWidget).
struct findBar {
  GtkWidget* Bar = nullptr;
  GtkWidget* Entry = nullptr;
  GtkWidget* Count = nullptr;
  WebKitWebView* View = nullptr;
  WebKitFindController* Finder = nullptr;
  std::string Searched;  // the text the page was last searched for
};

void freeBar(gpointer bar) { delete static_cast<findBar*>(bar); }

// Null until makeBar has set window.FindBar, which is how openFindBar knows to build the bar.
findBar* barOf(browserWindow& window) {
  return window.FindBar != nullptr
             ? static_cast<findBar*>(g_object_get_data(G_OBJECT(window.FindBar), barKey))
             : nullptr;
}

std::string entryText(findBar& bar) { return gtk_entry_get_text(GTK_ENTRY(bar.Entry)); }

void showCount(findBar& bar, const std::string& text) {
  gtk_label_set_text(GTK_LABEL(bar.Count), text.c_str());
}

void markFailed(findBar& bar, bool failed) {
  GtkStyleContext* style = gtk_widget_get_style_context(bar.Entry);
  if (failed) {
    gtk_style_context_add_class(style, GTK_STYLE_CLASS_ERROR);
  } else {
    gtk_style_context_remove_class(style, GTK_STYLE_CLASS_ERROR);
  }
}

// Records the text first, so step sees it as already searched. Empty text ends the highlighting
// and clears the count and error mark. Otherwise it asks for a count, answered later by onCounted,
// and a search; both stop at largestCounted.
void searchAfresh(findBar& bar) {
  bar.Searched = entryText(bar);
  if (bar.Searched.empty()) {
    webkit_find_controller_search_finish(bar.Finder);
    showCount(bar, "");
    markFailed(bar, false);
    return;
  }
  webkit_find_controller_count_matches(bar.Finder, bar.Searched.c_str(), findOptions,
                                       largestCounted);
  webkit_find_controller_search(bar.Finder, bar.Searched.c_str(), findOptions, largestCounted);
}

// Enter right after typing may come before the search of the new text.
void step(findBar& bar, bool backwards) {
  // The entry differs from Searched when Enter comes before search-changed. Searching the new text
  // then shows its first match instead of stepping through the old text's matches.
  if (entryText(bar) != bar.Searched) {
    searchAfresh(bar);
    return;
  }
  // With no text there are no matches to step through, so nothing is asked of the controller.
  if (bar.Searched.empty()) return;
  if (backwards) {
    webkit_find_controller_search_previous(bar.Finder);
  } else {
    webkit_find_controller_search_next(bar.Finder);
  }
}

// Clearing Searched makes the next step after reopening run a fresh search rather than step
// through a finished one. Focus returns to the page.
void closeBar(findBar& bar) {
  webkit_find_controller_search_finish(bar.Finder);
  bar.Searched.clear();
  gtk_widget_hide(bar.Bar);
  gtk_widget_grab_focus(GTK_WIDGET(bar.View));
}

void onSearchChanged(GtkSearchEntry*, gpointer data) { searchAfresh(*static_cast<findBar*>(data)); }

void onNextMatch(GtkWidget*, gpointer data) { step(*static_cast<findBar*>(data), false); }

void onPreviousMatch(GtkWidget*, gpointer data) { step(*static_cast<findBar*>(data), true); }

void onClose(GtkWidget*, gpointer data) { closeBar(*static_cast<findBar*>(data)); }

gboolean onEntryKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& bar = *static_cast<findBar*>(data);
  // Only the default modifiers count, so a lock key such as Caps Lock does not stop Enter or
  // Escape from working.
  guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
               event->keyval == GDK_KEY_ISO_Enter;
  // Enter alone or Shift+Enter steps, and Shift steps backwards. With Ctrl+Enter, modifiers &
  // ~Shift is nonzero, so the key falls through to the entry.
  if (enter && (modifiers & ~GDK_SHIFT_MASK) == 0) {
    step(bar, modifiers == GDK_SHIFT_MASK);
    return TRUE;
  }
  // Returning TRUE keeps the entry from also handling the key.
  if (event->keyval == GDK_KEY_Escape && modifiers == 0) {
    closeBar(bar);
    return TRUE;
  }
  return FALSE;
}

// The controller's signals reach the bar through its widget, so they stop
// when the bar goes, whichever of it and the view goes first.
findBar* barOfWidget(gpointer barWidget) {
  return static_cast<findBar*>(g_object_get_data(G_OBJECT(barWidget), barKey));
}

// A null record means the bar is gone. A count of 0 marks the entry red, and any other count
// clears the mark.
void onCounted(WebKitFindController*, guint count, gpointer barWidget) {
  findBar* bar = barOfWidget(barWidget);
  if (bar == nullptr) return;
  showCount(*bar, matchCountText(count, largestCounted));
  markFailed(*bar, count == 0);
}

// Only clears the error mark; the count comes separately from onCounted.
void onFound(WebKitFindController*, guint, gpointer barWidget) {
  findBar* bar = barOfWidget(barWidget);
  if (bar != nullptr) markFailed(*bar, false);
}

// Shows the same text as a zero count, so a failed search and an empty count read alike.
void onNotFound(WebKitFindController*, gpointer barWidget) {
  findBar* bar = barOfWidget(barWidget);
  if (bar == nullptr) return;
  showCount(*bar, matchCountText(0, largestCounted));
  markFailed(*bar, true);
}

// An icon says nothing to a screen reader: the button is named as its tooltip.
GtkWidget* iconButton(const char* icon, const char* name) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_tooltip_text(button, name);
  nameForScreenReaders(button, name);
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  gtk_widget_set_focus_on_click(button, FALSE);
  return button;
}

// Builds the widgets, wires the entry, buttons and controller to the record, packs the bar into
// window.Bars and records it in window.FindBar.
findBar* makeBar(browserWindow& window) {
  auto* bar = new findBar;
  bar->View = window.View;
  bar->Finder = webkit_web_view_get_find_controller(window.View);
  bar->Bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_widget_set_margin_start(bar->Bar, 8);
  gtk_widget_set_margin_end(bar->Bar, 4);
  gtk_widget_set_margin_top(bar->Bar, 4);
  gtk_widget_set_margin_bottom(bar->Bar, 4);

  bar->Entry = gtk_search_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(bar->Entry), texts::findInPage);
  nameForScreenReaders(bar->Entry, texts::findInPage);
  gtk_entry_set_width_chars(GTK_ENTRY(bar->Entry), 28);
  GtkWidget* previous = iconButton("go-up-symbolic", texts::previousMatch);
  GtkWidget* next = iconButton("go-down-symbolic", texts::nextMatch);
  bar->Count = gtk_label_new("");
  gtk_widget_set_margin_start(bar->Count, 6);
  GtkWidget* close = iconButton("window-close-symbolic", texts::closeFindBar);

  gtk_box_pack_start(GTK_BOX(bar->Bar), bar->Entry, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar->Bar), previous, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar->Bar), next, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar->Bar), bar->Count, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(bar->Bar), close, FALSE, FALSE, 0);
  // Children are shown now so that a later gtk_widget_show of the bar alone reveals them all.
  // no_show_all keeps the window's own show_all from revealing the bar.
  gtk_widget_show_all(bar->Bar);
  gtk_widget_set_no_show_all(bar->Bar, TRUE);  // hidden until Ctrl+F
  gtk_widget_hide(bar->Bar);

  g_signal_connect(bar->Entry, "search-changed", G_CALLBACK(&onSearchChanged), bar);
  g_signal_connect(bar->Entry, "next-match", G_CALLBACK(&onNextMatch), bar);
  g_signal_connect(bar->Entry, "previous-match", G_CALLBACK(&onPreviousMatch), bar);
  g_signal_connect(bar->Entry, "key-press-event", G_CALLBACK(&onEntryKey), bar);
  g_signal_connect(next, "clicked", G_CALLBACK(&onNextMatch), bar);
  g_signal_connect(previous, "clicked", G_CALLBACK(&onPreviousMatch), bar);
  g_signal_connect(close, "clicked", G_CALLBACK(&onClose), bar);
  // The handlers are tied to the bar widget, so they disconnect when it is destroyed. They get the
  // widget rather than the record and look the record up through barKey.
  g_signal_connect_object(bar->Finder, "counted-matches", G_CALLBACK(&onCounted), bar->Bar,
                          GConnectFlags(0));
  g_signal_connect_object(bar->Finder, "found-text", G_CALLBACK(&onFound), bar->Bar,
                          GConnectFlags(0));
  g_signal_connect_object(bar->Finder, "failed-to-find-text", G_CALLBACK(&onNotFound), bar->Bar,
                          GConnectFlags(0));
  gtk_box_pack_start(window.Bars, bar->Bar, FALSE, FALSE, 0);
  // Ties the record's lifetime to the widget; nothing else deletes it.
  g_object_set_data_full(G_OBJECT(bar->Bar), barKey, bar, &freeBar);
  window.FindBar = bar->Bar;
  return bar;
}

}  // namespace

void openFindBar(browserWindow& window) {
  findBar* bar = barOf(window);
  if (bar == nullptr) bar = makeBar(window);
  // Only a hidden bar that opens searches its kept text again. Ctrl+F on an open bar just
  // refocuses it and selects its text.
  bool wasOpen = gtk_widget_get_visible(bar->Bar);
  gtk_widget_show(bar->Bar);
  gtk_widget_grab_focus(bar->Entry);
  // Selects the whole text (end -1), so typing replaces the old search.
  gtk_editable_select_region(GTK_EDITABLE(bar->Entry), 0, -1);
  // Opened again, it finds its last text anew.
  if (!wasOpen && !entryText(*bar).empty()) searchAfresh(*bar);
}

void findAgain(browserWindow& window, bool backwards) {
  findBar* bar = barOf(window);
  // A missing, hidden or empty bar is opened instead of stepped, so F3 or Ctrl+G with nothing to
  // find behaves like Ctrl+F.
  if (bar == nullptr || !gtk_widget_get_visible(bar->Bar) || entryText(*bar).empty()) {
    openFindBar(window);
    return;
  }
  step(*bar, backwards);
}

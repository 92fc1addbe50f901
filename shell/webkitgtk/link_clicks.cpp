// A middle click or a Ctrl+click on a link opens it in a new window, as in
// Chromium, and the page stays where it was: WebKit would follow the link
// in place. Only the user's own click counts; a page's script clicking
// links follows them as any click does.
#include "shell/webkitgtk/link_clicks.h"

#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/new_windows.h"

namespace {

constexpr guint middleButton = 2;

bool asksForNewWindow(WebKitNavigationAction* action) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
      !webkit_navigation_action_is_user_gesture(action)) {
    return false;
  }
  guint modifiers = webkit_navigation_action_get_modifiers(action);
  return webkit_navigation_action_get_mouse_button(action) == middleButton ||
         (modifiers & gtk_accelerator_get_default_mod_mask()) == GDK_CONTROL_MASK;
}

gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  browserWindow* window = browserWindowOfView(view);
  if (window == nullptr || !asksForNewWindow(action)) return FALSE;
  webkit_policy_decision_ignore(decision);
  openLinkInNewWindow(*window, webkit_navigation_action_get_request(action));
  return TRUE;
}

}  // namespace

void attachLinkClicks(browserWindow& window) {
  g_signal_connect(window.View, "decide-policy", G_CALLBACK(&onDecidePolicy), nullptr);
}

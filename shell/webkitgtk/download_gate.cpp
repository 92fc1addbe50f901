/*
 * Links a window's web view to the download rules. Each navigation is recorded with whether a user
 * gesture started it, and each button or key press clears the gate's record of what started since
 * the last input. admitDownload takes the download's navigation, derives its initiator, asks
 * downloadGate::admit, and then starts, holds or cancels the download. A held download waits in
 * the run's Held map under a numbered ticket, with a reference of ours, until the info bar's
 * answer or its destruction passes the tickets to resumeHeld.
 */
#include "shell/webkitgtk/download_gate.h"

#include <libsoup/soup.h>

#include <utility>

#include "base/log.h"
#include "base/text.h"
#include "base/url.h"
#include "shell/webkitgtk/browser_run.h"
#include "shell/webkitgtk/texts.h"

namespace {

// Data key under which a download keeps an initiator other than the server's host; the copied
// string is freed with the download.
constexpr const char* initiatorKey = "corvane-download-initiator";

// Enough to find the navigation of any download a page starts at once.
constexpr std::size_t mostRecentNavigations = 64;
constexpr guint refusalSummaryDelayMs = 1000;

// Whether the download's own navigation was the user's; taken, so a later
// one to the same address proves nothing.
bool startedByTheUser(browserWindow& window, const std::string& address) {
  // Searching newest first lets the latest navigation to the address decide.
  // std::next(entry).base() is the forward iterator to that same entry, so only that one entry is
  // removed.
  recentNavigations& recent = window.RecentNavigations;
  for (auto entry = recent.rbegin(); entry != recent.rend(); ++entry) {
    if (entry->first != address) continue;
    bool clicked = entry->second;
    recent.erase(std::next(entry).base());
    return clicked;
  }
  // A download with no recorded navigation counts as unclicked.
  return false;
}

gboolean onNavigation(WebKitWebView* view, WebKitPolicyDecision* decision,
                      WebKitPolicyDecisionType type, gpointer) {
  // Only navigation actions are recorded; other decision types pass through untouched.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  browserWindow* window = browserWindowOfView(view);
  if (window == nullptr) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  recentNavigations& recent = window->RecentNavigations;
  recent.emplace_back(uri != nullptr ? uri : "",
                      webkit_navigation_action_is_user_gesture(action) != FALSE);
  // Keeps at most 64 entries; the oldest drops off.
  if (recent.size() > mostRecentNavigations) recent.pop_front();
  return FALSE;  // the other rules decide
}

gboolean onUserInput(GtkWidget*, GdkEvent*, gpointer run) {
  static_cast<downloadGateRun*>(run)->Gate.noteUserInput();
  return FALSE;
}

gboolean logFollowingRefusals(gpointer run) {
  int followers = static_cast<downloadGateRun*>(run)->Refusals.endBurst();
  // Runs once, since G_SOURCE_REMOVE ends the timer. Nothing is logged when the tally reports no
  // followers.
  if (followers > 0) logLine("refused " + std::to_string(followers) + " more downloads");
  return G_SOURCE_REMOVE;
}

void noteRefusal(downloadGateRun& run, const std::string& why) {
  // When the tally's noteRefusal returns false, this refusal writes nothing now.
  if (!run.Refusals.noteRefusal()) return;
  logLine("refused a download " + why);
  g_timeout_add(refusalSummaryDelayMs, &logFollowingRefusals, &run);
}

std::string originInLog(const std::string& origin) {
  return origin.empty() ? std::string("a page of no origin") : origin;
}

// Shared by the bar's response and destroy handlers, and deleted by the destroy handler. Answered
// stops a second response from acting, and tells the destroy handler that the held tickets were
// already resumed.
struct question {
  downloadGateRun* Run = nullptr;
  std::string Origin;
  bool Answered = false;
};

void holdDownload(downloadGateRun& run, const std::string& ticket, WebKitDownload* download,
                  std::function<void(bool)> resume) {
  // The extra reference keeps the download alive while it is held; resumeHeld drops it.
  run.Held[ticket] = heldDownload{WEBKIT_DOWNLOAD(g_object_ref(download)), std::move(resume)};
}

void resumeHeld(downloadGateRun& run, const std::vector<std::string>& tickets, bool allow) {
  for (const std::string& ticket : tickets) {
    auto found = run.Held.find(ticket);
    if (found == run.Held.end()) continue;
    heldDownload waiting = std::move(found->second);
    run.Held.erase(found);
    // The reference is dropped only after Resume has run, so the download is still referenced by
    // us while Resume runs.
    waiting.Resume(allow);
    g_object_unref(waiting.Download);
  }
}

void onQuestionGone(GtkWidget*, gpointer data) {
  auto* asked = static_cast<question*>(data);
  // Closed unanswered, as when its window goes: the held downloads are cancelled. No answer is
  // recorded, so the next further download asks again.
  if (!asked->Answered) {
    resumeHeld(*asked->Run, asked->Run->Gate.forgetQuestion(asked->Origin), false);
  }
  delete asked;
}

void onAnswer(GtkInfoBar* bar, gint response, gpointer data) {
  auto* asked = static_cast<question*>(data);
  if (asked->Answered) return;
  // Only the accept button allows; any other response blocks the origin for the run.
  bool allow = response == GTK_RESPONSE_ACCEPT;
  asked->Answered = true;
  logLine(std::string(allow ? "allowed" : "blocked") + " several downloads from " +
          originInLog(asked->Origin) + " for this run");
  resumeHeld(*asked->Run, asked->Run->Gate.answer(asked->Origin, allow), allow);
  browserWindow* window = browserWindowOf(GTK_WIDGET(bar));
  if (window != nullptr) gtk_widget_grab_focus(GTK_WIDGET(window->View));
  // Hidden, not destroyed: the accessibility bridge still reads the parts of
  // a bar destroyed this soon. It goes with its window.
  gtk_widget_hide(GTK_WIDGET(bar));
}

// Above the page, as browsers ask; the page goes on meanwhile.
void askAboutSeveralDownloads(browserWindow& window, const std::string& origin) {
  GtkWidget* bar =
      gtk_info_bar_new_with_buttons(texts::allowDownloadsButton, GTK_RESPONSE_ACCEPT,
                                    texts::blockDownloadsButton, GTK_RESPONSE_REJECT, nullptr);
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_QUESTION);
  // The origin is first made one plain line, so a page's text cannot break or reorder the
  // question.
  GtkWidget* label = gtk_label_new(severalDownloadsQuestion(plainLine(origin)).c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), label);
  auto* asked = new question{&window.Run->DownloadGate, origin};
  g_signal_connect(bar, "response", G_CALLBACK(&onAnswer), asked);
  g_signal_connect(bar, "destroy", G_CALLBACK(&onQuestionGone), asked);
  gtk_box_pack_start(window.Bars, bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);
  logLine("asked whether " + originInLog(origin) + " may download several files");
}

std::string refererOf(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  // Missing headers and a missing Referer both give the empty string, and downloadInitiator then
  // falls back on the download's address.
  const char* referer = headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : "";
  return referer != nullptr ? referer : "";
}

void keepInitiator(WebKitDownload* download, const std::string& origin, bool fromServer) {
  // The server's own downloads carry no data, so foreignInitiatorOf returns empty for them.
  if (fromServer) return;
  g_object_set_data_full(G_OBJECT(download), initiatorKey, g_strdup(origin.c_str()), &g_free);
}

}  // namespace

void attachDownloadGate(browserWindow& window) {
  g_signal_connect(window.View, "decide-policy", G_CALLBACK(&onNavigation), nullptr);
  downloadGateRun* run = &window.Run->DownloadGate;
  g_signal_connect(window.View, "button-press-event", G_CALLBACK(&onUserInput), run);
  g_signal_connect(window.View, "key-press-event", G_CALLBACK(&onUserInput), run);
}

admission admitDownload(WebKitDownload* download, std::function<void(bool)> resume) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  std::string address = uri != nullptr ? uri : "";
  WebKitWebView* view = webkit_download_get_web_view(download);
  browserWindow* window = view != nullptr ? browserWindowOfView(view) : nullptr;
  // A download with no view, or with a view of no window known here, starts without checks.
  if (window == nullptr) return admission::started;  // none of a page's
  std::string origin = downloadInitiator(refererOf(request), address);
  std::string serverHost = storedServerHost(*window);
  // With no stored server host, nothing counts as from the server, so every download needs its own
  // click.
  bool fromServer = !serverHost.empty() && comparableHost(origin) == serverHost;
  downloadGateRun& run = window->Run->DownloadGate;
  // Taken before admit, so this download uses up its navigation whatever the verdict.
  bool clicked = startedByTheUser(*window, address);
  std::string ticket = std::to_string(++run.LastTicket);
  downloadVerdict verdict = run.Gate.admit(origin, fromServer, clicked, ticket);
  keepInitiator(download, origin, fromServer);
  switch (verdict) {
    case downloadVerdict::start:
      return admission::started;
    case downloadVerdict::ask:
      askAboutSeveralDownloads(*window, origin);
      holdDownload(run, ticket, download, std::move(resume));
      return admission::held;
    case downloadVerdict::hold:
      holdDownload(run, ticket, download, std::move(resume));
      return admission::held;
    case downloadVerdict::refuseWithoutClick:
      noteRefusal(run,
                  "from " + originInLog(origin) + ": a frame of another host, with no click in it");
      break;
    case downloadVerdict::refuseBlocked:
      noteRefusal(run, "from " + originInLog(origin) + ": the user blocked its several downloads");
      break;
    case downloadVerdict::refuseTooMany:
      noteRefusal(run, "from " + originInLog(origin) + ": too many wait for the user's answer");
      break;
  }
  // Every refusal ends here, and the download is cancelled before it has a destination.
  webkit_download_cancel(download);
  return admission::refused;
}

std::string foreignInitiatorOf(WebKitDownload* download) {
  const char* origin =
      static_cast<const char*>(g_object_get_data(G_OBJECT(download), initiatorKey));
  return origin != nullptr ? origin : "";
}

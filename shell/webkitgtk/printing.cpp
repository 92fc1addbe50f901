// Printing: the print dialog, for Ctrl+P and for a page's window.print(),
// and when a page's own ask may bring it up.
//
// The dialog is our own and not modal, unlike the engine's: GTK drops a
// window manager's close of every other window while a modal dialog holds
// the input, so a page that asks again and again would hold the window. A
// window shows one print dialog at a time; the dialog goes with its window.
//
// The engine's print signal does not say which frame asked. So every frame
// reports each ask just before it reaches the engine: window.print() first
// wakes a script of ours in a script world of its own, which tells the host
// the frame's real origin and whether the user clicked in that frame just
// before. The page's own script can wake that script but cannot reach it nor
// change what it says, and an ask that comes without its report shows
// nothing.
#include "shell/webkitgtk/printing.h"

#include <gtk/gtkunixprint.h>

#include "base/log.h"
#include "base/template_fill.h"
#include "pages/webkitgtk/page_resources.h"
#include "shell/webkitgtk/browser_run.h"
#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/print_rules.h"
#include "shell/webkitgtk/texts.h"

namespace {

constexpr const char* scriptsKey = "corvane-print-scripts";
constexpr const char* openKey = "corvane-print-open";
constexpr const char* reportWorld = "corvane-print";
constexpr const char* reportHandler = "corvanePrintAsk";

double nowSeconds() { return static_cast<double>(g_get_monotonic_time()) / G_USEC_PER_SEC; }

// A report older than this belongs to no ask (the ask of a page still
// loading waits for its load, and then comes without one).
constexpr double reportLifeSeconds = 2;

printAsker takeReport(pendingReport& report) {
  printAsker asker = nowSeconds() - report.At <= reportLifeSeconds ? report.Asker : printAsker{};
  report = pendingReport{};
  return asker;
}

bool haveFreshReport(const pendingReport& report) {
  return report.Asker.Known && nowSeconds() - report.At <= reportLifeSeconds;
}

// An ask that came before its report waits this long for it, then counts
// as one that came without.
constexpr guint reportWaitMs = 1000;

void answerAsk(printAsks& asks, WebKitWebView* view, printAsker asker);

// The waiting ask, answered with what has come for it by now.
void answerWaitingAsk(printAsks& asks) {
  askWaitingForReport& ask = asks.Waiting;
  WebKitWebView* view = ask.View;
  if (view != nullptr)
    g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&ask.View));
  if (ask.Deadline != 0) g_source_remove(ask.Deadline);
  ask = askWaitingForReport{};
  if (view != nullptr) answerAsk(asks, view, takeReport(asks.Report));
}

gboolean onReportWaitOver(gpointer data) {
  auto& asks = *static_cast<printAsks*>(data);
  asks.Waiting.Deadline = 0;
  answerWaitingAsk(asks);
  return G_SOURCE_REMOVE;
}

void onReport(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto& asks = *static_cast<printAsks*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (value == nullptr || !jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  asks.Report = pendingReport{readPrintAskerReport(text != nullptr ? text : ""), nowSeconds()};
  g_free(text);
  if (asks.Waiting.View != nullptr) answerWaitingAsk(asks);
}

struct openDialog {
  WebKitPrintOperation* Operation = nullptr;
  std::function<void(bool)> Answered;
  // What waits for the dialog, and after Print for the printing: a popup's
  // own window.close() right after its window.print().
  std::function<void()> AfterPrinting;
};

void onPrintingFinished(WebKitPrintOperation* operation, gpointer data) {
  auto* then = static_cast<std::function<void()>*>(data);
  g_signal_handlers_disconnect_by_data(operation, data);
  (*then)();
  delete then;
  g_object_unref(operation);
}

gboolean runAfterDialog(gpointer data) {
  auto* then = static_cast<std::function<void()>*>(data);
  (*then)();
  delete then;
  return G_SOURCE_REMOVE;
}

void onPrintFailed(WebKitPrintOperation*, GError* error, gpointer) {
  logLine(std::string("cannot print: ") + (error != nullptr ? error->message : "unknown error"));
}

void onDialogAnswered(GtkDialog* dialog, int response, gpointer data) {
  auto* open = static_cast<openDialog*>(data);
  bool printed = response == GTK_RESPONSE_OK;
  if (printed) {
    auto* chooser = GTK_PRINT_UNIX_DIALOG(dialog);
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(chooser);
    if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(chooser)) {
      gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
    }
    webkit_print_operation_set_print_settings(open->Operation, settings);
    webkit_print_operation_set_page_setup(open->Operation,
                                          gtk_print_unix_dialog_get_page_setup(chooser));
    g_object_unref(settings);
    if (open->AfterPrinting) {
      auto* then = new std::function<void()>(std::move(open->AfterPrinting));
      open->AfterPrinting = nullptr;
      g_signal_connect(g_object_ref(open->Operation), "finished", G_CALLBACK(&onPrintingFinished),
                       then);
    }
    webkit_print_operation_print(open->Operation);
  }
  if (open->Answered) open->Answered(printed);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void onDialogGone(GtkWidget* dialog, gpointer data) {
  auto* open = static_cast<openDialog*>(data);
  GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
  browserWindow* window = parent != nullptr ? browserWindowOf(GTK_WIDGET(parent)) : nullptr;
  if (window != nullptr && window->PrintDialog == dialog) window->PrintDialog = nullptr;
  // Cancelled, or gone with its page: what waited runs, unless the window
  // itself is going, once this dialog is gone.
  if (open->AfterPrinting && parent != nullptr && !gtk_widget_in_destruction(GTK_WIDGET(parent))) {
    g_idle_add(&runAfterDialog, new std::function<void()>(std::move(open->AfterPrinting)));
  }
  g_object_unref(open->Operation);
  delete open;
}

bool printDialogUp(const browserWindow& window) { return window.PrintDialog != nullptr; }

// One line for a run of the same refusal, not one for each ask of a page
// that asks every few milliseconds.
void logRefusal(printAsks& asks, const std::string& line) {
  if (line != asks.LastRefusal) logLine(line);
  asks.LastRefusal = line;
}

// Our own dialog is shown in any case, so the engine's ask is taken at
// once and answered once its report is in.
gboolean onPageAsksToPrint(WebKitWebView* view, WebKitPrintOperation*, gpointer data) {
  auto& asks = *static_cast<printAsks*>(data);
  if (haveFreshReport(asks.Report)) {
    answerAsk(asks, view, takeReport(asks.Report));
    return TRUE;
  }
  // One ask waits at a time; an earlier one still waiting is answered now.
  answerWaitingAsk(asks);
  askWaitingForReport& ask = asks.Waiting;
  ask.View = view;
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&ask.View));
  ask.Deadline = g_timeout_add(reportWaitMs, &onReportWaitOver, &asks);
  return TRUE;
}

void answerAsk(printAsks& asks, WebKitWebView* view, printAsker asker) {
  browserWindow* window = browserWindowOfView(view);
  if (window == nullptr) return;
  const char* page = webkit_web_view_get_uri(view);
  scriptPrintAnswer answer =
      answerScriptPrint(asker, page != nullptr ? page : "", window->PrintHistory,
                        printDialogUp(*window), nowSeconds());
  if (answer != scriptPrintAnswer::show) {
    logRefusal(asks, scriptPrintRefusalLine(answer, asker));
    return;
  }
  logRefusal(asks, "");
  GtkWindow* gtkWindow = window->Window;
  showPrintDialog(*window, [gtkWindow](bool printed) {
    if (browserWindow* still = browserWindowOf(GTK_WIDGET(gtkWindow))) {
      noteScriptPrintAnswered(still->PrintHistory, printed, nowSeconds());
    }
  });
}

// The dialog prints what its window shows once it is answered, so it goes
// with the page it was brought up for, as Chromium's print preview does:
// a reload or a new page would otherwise be printed in its place. It goes
// unanswered, so the new page starts with no wait of the old one's.
void onLoadChanged(browserWindow& window, WebKitLoadEvent event) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  if (GtkWidget* up = window.PrintDialog) {
    gtk_widget_destroy(up);
  }
}

void addScript(WebKitUserContentManager* scripts, const std::string& source, const char* world) {
  WebKitUserScript* script =
      world == nullptr
          ? webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
          : webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr);
  webkit_user_content_manager_add_script(scripts, script);
  webkit_user_script_unref(script);
}

std::string reportScript() {
  std::string clickLife = std::to_string(static_cast<int>(printClickLifeMs));
  const templateValue values[] = {{"CLICK_LIFE", clickLife}, {"HANDLER", reportHandler}};
  return fillTemplate(printReportTemplate(), values);
}

}  // namespace

void showPrintDialog(browserWindow& window, std::function<void(bool printed)> answered) {
  if (GtkWidget* up = window.PrintDialog) {
    gtk_window_present(GTK_WINDOW(up));
    return;
  }
  auto* open = new openDialog;
  open->Operation = webkit_print_operation_new(window.View);
  open->Answered = std::move(answered);
  g_signal_connect(open->Operation, "failed", G_CALLBACK(&onPrintFailed), nullptr);
  // GTK would name it in the desktop's language alone.
  GtkWidget* dialog = gtk_print_unix_dialog_new(texts::printTitle, window.Window);
  auto* chooser = GTK_PRINT_UNIX_DIALOG(dialog);
  gtk_print_unix_dialog_set_embed_page_setup(chooser, TRUE);
  gtk_print_unix_dialog_set_manual_capabilities(
      chooser,
      static_cast<GtkPrintCapabilities>(
          GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
          GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE |
          GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_SCALE));
  gtk_window_set_modal(GTK_WINDOW(dialog), FALSE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  window.PrintDialog = dialog;
  g_object_set_data(G_OBJECT(dialog), openKey, open);
  g_signal_connect(dialog, "response", G_CALLBACK(&onDialogAnswered), open);
  g_signal_connect(dialog, "destroy", G_CALLBACK(&onDialogGone), open);
  gtk_widget_show(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
}

bool waitForPrinting(GtkWindow* window, std::function<void()> then) {
  browserWindow* record = browserWindowOf(GTK_WIDGET(window));
  GtkWidget* dialog = record != nullptr ? record->PrintDialog : nullptr;
  auto* open = dialog != nullptr
                   ? static_cast<openDialog*>(g_object_get_data(G_OBJECT(dialog), openKey))
                   : nullptr;
  if (open == nullptr) return false;
  open->AfterPrinting = std::move(then);
  return true;
}

void attachPrinting(browserWindow& window) {
  WebKitUserContentManager* scripts = webkit_web_view_get_user_content_manager(window.View);
  // Popups may share the main window's manager: the scripts once for all.
  if (scripts != nullptr && g_object_get_data(G_OBJECT(scripts), scriptsKey) == nullptr) {
    g_object_set_data(G_OBJECT(scripts), scriptsKey, GINT_TO_POINTER(1));
    addScript(scripts, std::string(printAskScript()), nullptr);
    addScript(scripts, reportScript(), reportWorld);
    std::string signal = std::string("script-message-received::") + reportHandler;
    g_signal_connect(scripts, signal.c_str(), G_CALLBACK(&onReport), &window.Run->Printing);
    if (!webkit_user_content_manager_register_script_message_handler_in_world(
            scripts, reportHandler, reportWorld)) {
      logLine("cannot register the message handler of print asks");
    }
  }
  g_signal_connect(window.View, "print", G_CALLBACK(&onPageAsksToPrint), &window.Run->Printing);
  followPageLoads(window, &onLoadChanged);
}

// The baseline for the Linux program's start-up: the least a GTK 3 program
// showing one page in WebKitGTK does (open the display, show a 1360 x 860
// window holding a web view, load the address given as its argument), with
// none of Corvane's own steps. run_bench.py starts it like Corvane, with the
// same preloaded marks, so the difference between the two is what Corvane
// itself adds before its first navigation and its first frame.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  if (argc != 2 || !gtk_init_check(nullptr, nullptr)) return 1;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1360, 860);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_main();
  return 0;
}

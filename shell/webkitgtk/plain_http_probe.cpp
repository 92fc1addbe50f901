// Whether a server that failed a TLS handshake answers plain HTTP: connect
// to the same host and port, send the smallest request, and see whether the
// answer begins as an HTTP response does. Only then is http:// offered.
#include "shell/webkitgtk/plain_http_probe.h"

#include <cstring>
#include <string>

#include "shell/webkitgtk/browser_window.h"

namespace {

// No Host line: HTTP/1.0 needs none, and no outside text goes on the wire.
constexpr char probeRequest[] = "HEAD / HTTP/1.0\r\n\r\n";
constexpr char httpAnswer[] = "HTTP/";
constexpr guint probeSeconds = 4;

struct plainHttpProbe {
  std::function<void(bool)> Done;
  GSocketClient* Client = nullptr;
  GCancellable* Cancel = nullptr;
  GSocketConnection* Connection = nullptr;
  guint Timer = 0;
  char Answer[sizeof httpAnswer - 1] = {};
};

// Runs once: every step ends here on failure, the last one on success.
void finish(plainHttpProbe* probe, bool answersHttp) {
  if (probe->Timer != 0) g_source_remove(probe->Timer);
  if (probe->Connection != nullptr) {
    g_io_stream_close(G_IO_STREAM(probe->Connection), nullptr, nullptr);
    g_object_unref(probe->Connection);
  }
  g_object_unref(probe->Cancel);
  g_object_unref(probe->Client);
  std::function<void(bool)> done = std::move(probe->Done);
  delete probe;
  done(answersHttp);
}

gboolean onTimeout(gpointer data) {
  auto* probe = static_cast<plainHttpProbe*>(data);
  probe->Timer = 0;
  g_cancellable_cancel(probe->Cancel);  // the pending step then fails
  return G_SOURCE_REMOVE;
}

void onRead(GObject* stream, GAsyncResult* result, gpointer data) {
  auto* probe = static_cast<plainHttpProbe*>(data);
  gsize read = 0;
  bool ok = g_input_stream_read_all_finish(G_INPUT_STREAM(stream), result, &read, nullptr);
  finish(probe, ok && read == sizeof probe->Answer &&
                    std::memcmp(probe->Answer, httpAnswer, sizeof probe->Answer) == 0);
}

void onWritten(GObject* stream, GAsyncResult* result, gpointer data) {
  auto* probe = static_cast<plainHttpProbe*>(data);
  if (!g_output_stream_write_all_finish(G_OUTPUT_STREAM(stream), result, nullptr, nullptr)) {
    finish(probe, false);
    return;
  }
  GInputStream* input = g_io_stream_get_input_stream(G_IO_STREAM(probe->Connection));
  g_input_stream_read_all_async(input, probe->Answer, sizeof probe->Answer, G_PRIORITY_DEFAULT,
                                probe->Cancel, &onRead, probe);
}

void onConnected(GObject* client, GAsyncResult* result, gpointer data) {
  auto* probe = static_cast<plainHttpProbe*>(data);
  probe->Connection = g_socket_client_connect_finish(G_SOCKET_CLIENT(client), result, nullptr);
  if (probe->Connection == nullptr) {
    finish(probe, false);
    return;
  }
  GOutputStream* output = g_io_stream_get_output_stream(G_IO_STREAM(probe->Connection));
  g_output_stream_write_all_async(output, probeRequest, sizeof probeRequest - 1, G_PRIORITY_DEFAULT,
                                  probe->Cancel, &onWritten, probe);
}

}  // namespace

void probePlainHttp(const std::string& host, int port, std::function<void(bool)> done) {
  auto* probe = new plainHttpProbe;
  probe->Done = std::move(done);
  probe->Client = g_socket_client_new();
  probe->Cancel = g_cancellable_new();
  g_socket_client_set_timeout(probe->Client, probeSeconds);
  probe->Timer = g_timeout_add_seconds(probeSeconds, &onTimeout, probe);
  // The host as the address holds it, brackets of IPv6 removed: never parsed again.
  GSocketConnectable* address = g_network_address_new(host.c_str(), static_cast<guint16>(port));
  g_socket_client_connect_async(probe->Client, address, probe->Cancel, &onConnected, probe);
  g_object_unref(address);
}

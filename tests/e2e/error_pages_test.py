#!/usr/bin/env python3
"""The shell's own pages on the real Linux program, when a page cannot be
loaded and when the web content ends.

Loopback servers that refuse, reset mid-response, answer plain HTTP on an
https:// address, or show a self-signed certificate; a name under .invalid;
the web process killed. The pages are read from the screen (their buttons
down one column: white for the first choice, dark for the others, red for
continuing past a refused certificate) and clicked with xdotool; what the
buttons did shows in the settings file, the log and the probe pages'
reports. Screenshots of the pages are left for the eye in --screenshots.
Uses the Xvfb, test server and program runner of tests/support.

    error_pages_test.py --corvane build/linux/corvane [--screenshots DIR] [unittest args]
"""

import http.server
import os
import signal
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time
import urllib.parse

from support import suite
from support.display import SCREEN_HEIGHT, SCREEN_WIDTH
from support.linux_program import (NOT_ALLOWED, ProgramTestCase, shows_setup_page,
                                   web_processes)
from support.png import write_png
from support.probe_server import PAGES, ProbeServer
from support.settings_text import settings_text
from support.shell_page_buttons import buttons, closed_port, colours
from support.waiting import WAIT, wait_for
from support.x_client import screen_area

SETUP_PAGE = ["dark", "white"]  # the address field, then Connect
ERROR_PAGE = ["white", "dark"]  # Retry, Change server
CERTIFICATE_PAGE = ["white", "dark", "dark"]  # Retry, Change server, Details
PLAIN_HTTP_PAGE = ["white", "dark", "dark"]  # http://, Retry, Change server
CRASH_PAGE = ["white"]  # Reload
CRASHED = "the web process ended: "
DROPPED = "dropped a message for the shell's pages that no shell page on screen sent"


def fails_to_resolve_quickly(name):
    outcome = {}

    def look_up():
        try:
            socket.getaddrinfo(name, 80)
            outcome["found"] = True
        except OSError:
            outcome["failed"] = True
    thread = threading.Thread(target=look_up, daemon=True)
    thread.start()
    thread.join(5)
    return outcome.get("failed", False)


class PagesServer(ProbeServer):
    """The probe server, with redirects and a page of its own sent as a 404."""

    def __init__(self):
        self.redirects = {}  # path -> address it sends the browser to
        super().__init__()

    def note(self, request):
        with self.lock:
            self.requests.append(request.path)
            self.lock.notify_all()

    def handle_get(self, request):
        path = urllib.parse.urlsplit(request.path).path
        if path in self.redirects:
            self.note(request)
            request.send_response(302)
            request.send_header("Location", self.redirects[path])
            request.send_header("Content-Length", "0")
            request.end_headers()
        elif path.startswith("/gone/"):
            self.note(request)
            with open(os.path.join(PAGES, "error404.html"), "rb") as file:
                data = file.read()
            request.send_response(404)
            request.send_header("Content-Type", "text/html; charset=utf-8")
            request.send_header("Content-Length", str(len(data)))
            request.end_headers()
            request.wfile.write(data)
        else:
            super().handle_get(request)


class Front:
    """Another address for the probe server's pages and reports: over TLS,
    or bound at once (so refused) and listening only from listen() on."""

    def __init__(self, probe, context=None, listening=True):
        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def get_request(self):
                connection, address = self.socket.accept()
                if context is not None:
                    # The handshake happens in the request's thread.
                    connection = context.wrap_socket(connection, server_side=True,
                                                     do_handshake_on_connect=False)
                return connection, address

            def finish_request(self, request, address):
                if context is not None:
                    try:
                        request.do_handshake()
                    except (ssl.SSLError, OSError):
                        return  # the program refused the certificate
                super().finish_request(request, address)

        self.httpd = Server(("127.0.0.1", 0), probe.handler_class(), bind_and_activate=False)
        self.httpd.server_bind()
        self.port = self.httpd.server_address[1]
        self.thread = None
        if listening:
            self.listen()

    def listen(self):
        self.httpd.server_activate()
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        if self.thread is not None:
            self.httpd.shutdown()
            self.thread.join(WAIT)
        self.httpd.server_close()


class ResettingServer:
    """Answers every request with headers and part of the body, then resets
    the connection (SO_LINGER 0: an RST, not a clean end)."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen()
        self.port = self.socket.getsockname()[1]
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            # One thread each: a connection the engine opens ahead and never
            # uses must not hold up the next.
            threading.Thread(target=self.answer, args=(connection,), daemon=True).start()

    @staticmethod
    def answer(connection):
        with connection:
            try:
                connection.recv(65536)
                connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                   b"Content-Length: 100000\r\n\r\n<html><body>partial" +
                                   b"x" * 2000)
                # Long enough for the page to be under way, before the reset.
                time.sleep(0.3)
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                      struct.pack("ii", 1, 0))
            except OSError:
                pass

    def stop(self):
        try:
            self.socket.shutdown(socket.SHUT_RDWR)  # wakes the waiting accept
        except OSError:
            pass
        self.socket.close()


class ErrorPages(ProgramTestCase):

    scratch_prefix = "corvane-error-pages-"

    @classmethod
    def make_server(cls):
        return PagesServer()

    def screenshot(self, name):
        os.makedirs(self.options.output_folder, exist_ok=True)
        rows = screen_area(self.xvfb.display, 0, 0, SCREEN_WIDTH,
                           SCREEN_HEIGHT)
        write_png(os.path.join(self.options.output_folder, name), rows)

    def wait_for_page(self, layout, what):
        try:
            wait_for(lambda: colours(self.xvfb.display) == layout, what)
        except AssertionError:
            self.screenshot("unexpected-%s.png" % self.id().rsplit(".", 1)[-1])
            raise AssertionError("timed out waiting for %s; the buttons seen: %r" %
                                 (what, buttons(self.xvfb.display)))

    def click(self, run, index):
        """A real click on the index-th button of the page."""
        kind, y = buttons(self.xvfb.display)[index]
        run.xdotool("mousemove", str(SCREEN_WIDTH // 2), str(y), "click", "1")

    def wait_for_log(self, run, text, times=1):
        wait_for(lambda: run.log().count(text) >= times, "%r in the log" % text)

    def assertSeesPageFunctions(self, report, href):
        seen = report["seen"]
        self.assertEqual(seen["href"], href)
        self.assertEqual(seen["save"], "function")
        self.assertEqual(seen["change"], "function")
        self.assertEqual(seen["marker"], '{"platform":"linux"}')

    def test_a_page_that_cannot_be_loaded_shows_the_shells_page(self):
        refused = closed_port()
        self.addCleanup(refused.close)
        resetting = ResettingServer()
        self.addCleanup(resetting.stop)
        cases = [
            ("refused", "http://127.0.0.1:%d/e2e/probe/x" % refused.getsockname()[1],
             "error-page.png"),
            ("connection reset", "http://127.0.0.1:%d/e2e/probe/x" % resetting.port, None),
            ("name not found", "http://corvane-e2e.invalid/e2e/probe/x", None),
        ]
        for kind, address, picture in cases:
            with self.subTest(kind):
                if kind == "name not found" and not fails_to_resolve_quickly(
                        "corvane-e2e.invalid"):
                    self.skipTest("names under .invalid do not fail quickly here")
                self.store(address)
                run = self.start()
                origin = address[:address.index("/", len("http://"))]
                self.wait_for_log(run, "cannot load a page from %s (%s): " % (origin, kind))
                self.wait_for_page(ERROR_PAGE, "the error page")
                if picture:
                    self.screenshot(picture)
                self.assertEqual(self.stored(), settings_text(address))
                self.close(run)

    def test_retry_loads_the_address_once_the_server_is_back(self):
        front = Front(self.server, listening=False)
        self.addCleanup(front.stop)
        address = "http://127.0.0.1:%d/e2e/probe/back" % front.port
        self.store(address)
        run = self.start()
        self.wait_for_page(ERROR_PAGE, "the error page")
        self.assertIn("(refused)", run.log())
        front.listen()
        self.click(run, 0)
        self.assertSeesPageFunctions(self.server.wait_report("probe"), address)
        self.assertEqual(self.stored(), settings_text(address))
        self.close(run)

    def test_change_server_works_from_the_page_of_another_host(self):
        # The stored server sends the browser to a host that is down.
        refused = closed_port()
        self.addCleanup(refused.close)
        self.server.redirects["/away"] = "http://localhost:%d/x" % refused.getsockname()[1]
        address = self.server.same + "/away"
        self.store(address)
        run = self.start()
        self.wait_for_log(run, "cannot load a page from http://localhost:%d (refused)" %
                          refused.getsockname()[1])
        self.wait_for_page(ERROR_PAGE, "the error page")
        self.click(run, 1)
        self.wait_for_page(SETUP_PAGE, "the setup page")
        self.assertTrue(shows_setup_page(self.xvfb.display))
        # The field holds the stored address: confirming it goes there again.
        run.key("Return")
        wait_for(lambda: self.server.count_requests("/away") == 2, "the stored address again")
        self.assertEqual(self.stored(), settings_text(address))
        self.assertNotIn("refused a page call", run.log())
        self.close(run)

    def test_plain_http_on_an_https_address_offers_http(self):
        path = "/e2e/probe/plain"
        # The host as the browser writes it, and another spelling of it.
        for host, picture in (("127.0.0.1", "plain-http-offer.png"), ("0x7f.0.0.1", None)):
            with self.subTest(host):
                self.server.reset()
                stored = "https://%s:%d%s" % (host, self.server.port, path)
                self.store(stored)
                run = self.start()
                try:
                    self.wait_for_log(run, "answers plain HTTP")
                    self.wait_for_page(PLAIN_HTTP_PAGE, "the offer of http://")
                    if picture:
                        self.screenshot(picture)
                    # Nothing is stored until the offer is taken.
                    self.assertEqual(self.stored(), settings_text(stored))
                    self.click(run, 0)
                    self.assertSeesPageFunctions(self.server.wait_report("probe"),
                                                 self.server.same + path)
                    self.assertEqual(self.stored(),
                                     settings_text("http" + stored[len("https"):]))
                    self.close(run)
                finally:
                    run.kill()  # a failed case leaves no window over the next one

    def test_the_plain_http_offer_stores_only_the_stored_address(self):
        # A server page sends the window on to an https:// address of the
        # server's host whose path is the server's open redirect.
        elsewhere = self.server.foreign + "/e2e/probe/elsewhere"
        self.server.redirects["/hop"] = "https://127.0.0.1:%d/redirect%%3Fto=%s" % (
            self.server.port, urllib.parse.quote(elsewhere, safe=""))
        stored = self.server.same + "/hop"
        self.store(stored)
        run = self.start()
        self.wait_for_log(run, "answers plain HTTP")
        self.wait_for_page(PLAIN_HTTP_PAGE, "the offer of http://")
        # Enter takes the focused button, which only tries the page again.
        run.key("Return")
        self.wait_for_log(run, "answers plain HTTP", times=2)
        self.wait_for_page(PLAIN_HTTP_PAGE, "the offer of http:// again")
        self.assertEqual(self.stored(), settings_text(stored))
        # The offer itself is the stored address spoken to over http://.
        self.click(run, 0)
        wait_for(lambda: self.server.count_requests("/hop") == 2, "the offered address")
        self.assertEqual(self.stored(), settings_text(stored))
        self.assertEqual(self.server.count_requests("/e2e/probe/elsewhere"), 0)
        self.close(run)

    def self_signed_front(self):
        """A TLS front with a certificate of its own; and its SHA-256 fingerprint."""
        key = os.path.join(self.appdata, "key.pem")
        certificate = os.path.join(self.appdata, "certificate.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                        key, "-out", certificate, "-days", "1", "-subj", "/CN=corvane-e2e"],
                       check=True, capture_output=True, timeout=WAIT)
        shown = subprocess.run(["openssl", "x509", "-in", certificate, "-noout", "-fingerprint",
                                "-sha256"], check=True, capture_output=True, text=True,
                               timeout=WAIT).stdout
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate, key)
        front = Front(self.server, context)
        self.addCleanup(front.stop)
        return front, shown.strip().split("=", 1)[1]

    def test_a_plain_http_page_may_not_call_while_the_stored_server_is_https(self):
        front, _ = self.self_signed_front()
        # The server's host over plain HTTP: anyone on the way could have
        # written this page.
        plain = self.server.same + "/e2e/foreign"
        stored = "https://127.0.0.1:%d/redirect?to=%s" % (front.port,
                                                          urllib.parse.quote(plain, safe=""))
        self.store(stored)
        run = self.start()
        self.continue_past_the_certificate(run)
        report = self.server.wait_report("foreign")
        self.assertEqual(report["href"], plain)
        self.assertEqual(report["outcomes"], [{"rejected": NOT_ALLOWED}] * 2, run.log())
        self.assertIn("refused a page call from " + self.server.same, run.log())
        self.assertEqual(self.stored(), settings_text(stored))
        self.close(run)

    def continue_past_the_certificate(self, run):
        """Details, then "Continue to this server for this run"."""
        self.wait_for_page(CERTIFICATE_PAGE, "the certificate page")
        self.click(run, 2)
        self.wait_for_page(CERTIFICATE_PAGE + ["red"], "the continue button")
        self.click(run, 3)

    def test_a_refused_certificate_shows_why_and_continues_only_after_a_second_step(self):
        front, fingerprint = self.self_signed_front()
        path = "/e2e/probe/tls"
        address = "https://127.0.0.1:%d%s" % (front.port, path)
        self.store(address)
        # Not signed by anyone trusted, and not made out to 127.0.0.1.
        refusal = "refused the certificate of 127.0.0.1 (flags 3), SHA-256 " + fingerprint

        run = self.start()
        self.wait_for_log(run, refusal)
        self.wait_for_page(CERTIFICATE_PAGE, "the certificate page")
        self.assertEqual(self.server.count_requests(path), 0)
        # Details first: only then is there a button to continue.
        self.click(run, 2)
        self.wait_for_page(CERTIFICATE_PAGE + ["red"], "the continue button")
        self.screenshot("tls-page.png")
        self.click(run, 3)
        self.assertSeesPageFunctions(self.server.wait_report("probe"), address)
        self.assertIn("accepted the refused certificate of 127.0.0.1 for this run", run.log())
        self.close(run)

        # For that run only: the next one asks again.
        run = self.start()
        self.wait_for_log(run, refusal)
        self.wait_for_page(CERTIFICATE_PAGE, "the certificate page again")
        self.assertEqual(self.server.count_requests(path), 1)
        self.close(run)

    def test_a_page_behind_a_let_through_certificate_may_not_call(self):
        # Whoever is on the way can present a certificate of their own; the
        # user's Continue lets it through, not the page behind it.
        front, _ = self.self_signed_front()
        address = "https://127.0.0.1:%d/e2e/foreign" % front.port
        self.store(address)
        run = self.start()
        self.continue_past_the_certificate(run)
        report = self.server.wait_report("foreign")
        self.assertEqual(report["href"], address)
        self.assertEqual(report["outcomes"], [{"rejected": NOT_ALLOWED}] * 2, run.log())
        self.assertIn("refused a page call from https://127.0.0.1:%d" % front.port, run.log())
        self.assertEqual(self.stored(), settings_text(address))
        self.assertEqual(self.server.count_requests("/e2e/probe/evil"), 0)
        self.close(run)

    def test_a_popup_offers_no_way_past_a_refused_certificate(self):
        # The engine's exception would hold for the whole run and every
        # window: a popup, which any page can open, must not be where the
        # user makes it. Retry only, no Details, no Continue.
        front, _ = self.self_signed_front()
        path = "/e2e/probe/tls"
        popup = "https://127.0.0.1:%d%s" % (front.port, path)
        stored = self.server.same + "/e2e/popupopen?to=" + urllib.parse.quote(popup, safe="")
        refusal = "refused the certificate of 127.0.0.1"
        self.store(stored)
        run = self.start()
        self.assertEqual(self.server.wait_report("popupopen")["save"], "function")
        run.xdotool("mousemove", "--window", str(run.window), "300", "300", "click", "1")
        self.wait_for_log(run, refusal)
        self.wait_for_page(["white"], "the popup's certificate page")
        self.click(run, 0)
        self.wait_for_log(run, refusal, times=2)
        self.wait_for_page(["white"], "the popup's certificate page again")
        self.assertNotIn("accepted the refused certificate", run.log())
        self.assertEqual(self.server.count_requests(path), 0)
        self.assertEqual(self.stored(), settings_text(stored))
        self.close(run)

    def test_a_page_the_server_answers_with_an_error_status_stays_its_own(self):
        address = self.server.same + "/gone/page"
        self.store(address)
        run = self.start()
        self.assertEqual(self.server.wait_report("error404")["href"], address)
        self.assertNotIn("cannot load", run.log())
        self.close(run)

    def test_after_the_setup_page_ends_reload_brings_back_the_setup_page(self):
        if self.options.default_server:
            self.skipTest("this build has a default server, so the first start navigates")
        run = self.start()
        self.wait_for_page(SETUP_PAGE, "the setup page")
        for process in wait_for(lambda: web_processes(run.process.pid), "a web process"):
            os.kill(process, signal.SIGKILL)
        self.wait_for_log(run, CRASHED)
        self.wait_for_page(CRASH_PAGE, "the crash page")
        self.click(run, 0)
        self.wait_for_page(SETUP_PAGE, "the setup page again")
        # It still stores what is typed.
        run.type(self.server.same + "/e2e/probe/typed")
        run.key("Return")
        self.assertSeesPageFunctions(self.server.wait_report("probe"),
                                     self.server.same + "/e2e/probe/typed")
        self.close(run)

    def test_a_server_page_gets_nothing_from_the_shell_pages_handler(self):
        address = self.server.same + "/e2e/errorforge/x"
        self.store(address)
        run = self.start()
        report = self.server.wait_report("errorforge")
        self.assertEqual(report["handler"], "object")
        self.wait_for_log(run, DROPPED, report["posted"])
        self.assertEqual(self.server.count_requests("/e2e/errorforge/x"), 1)
        self.close(run)

    def test_after_the_web_content_ends_reload_brings_back_the_page(self):
        address = self.server.same + "/e2e/probe/crash"
        self.store(address)
        run = self.start()
        self.server.wait_report("probe")
        # SIGSEGV sent from outside is caught by the engine's own fault
        # handler and the process lives on; an abort is a crash it cannot
        # catch, and SIGKILL is the process killed.
        for number, ending in enumerate((signal.SIGABRT, signal.SIGKILL), start=1):
            with self.subTest(ending.name):
                processes = wait_for(lambda: web_processes(run.process.pid), "a web process")
                for process in processes:
                    os.kill(process, ending)
                self.wait_for_log(run, CRASHED, number)
                self.wait_for_page(CRASH_PAGE, "the crash page")
                if number == 1:
                    self.screenshot("crash-page.png")
                with self.server.lock:
                    requests = len(self.server.requests)
                self.click(run, 0)
                report = self.server.wait_report(
                    "probe", where=lambda report: report["afterRequests"] > requests)
                self.assertSeesPageFunctions(report, address)
        self.assertEqual(self.stored(), settings_text(address))
        self.close(run)


def main():
    parser = suite.program_parser(__doc__, output=("--screenshots", "the pages' screenshots"))
    return suite.main(parser, "e2e_error_pages", ("Xvfb", "xdotool", "openssl"))


if __name__ == "__main__":
    sys.exit(main())

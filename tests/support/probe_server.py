"""The loopback test server of the Linux suites: its probe pages call the
page functions and post what they saw back to it.

Pages: tests/e2e/pages/<name>.html, served under /e2e/<name>/... with
{{SAME}} and {{FOREIGN}} filled in; /redirect?to=URL is an open redirect.
A report is a JSON object with a "kind"; holds keep a page's response back
until a report or an event, gates keep a report's answer back.
"""

import http.server
import json
import os
import threading
import time
import urllib.parse

from support.waiting import WAIT

PAGES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e", "pages")


class ProbeServer:
    """Serves pages/<name>.html under /e2e/<name>/... and collects reports."""

    def __init__(self):
        self.lock = threading.Condition()
        self.reports = []
        self.requests = []
        self.holds = {}  # path -> report kind or event its response waits for
        self.gates = {}  # report kind -> event the answer to that report waits for
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), self.handler_class())
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.same = "http://127.0.0.1:%d" % self.port
        # Same server, another host name: a foreign origin for the sender check.
        self.foreign = "http://localhost:%d" % self.port
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def handler_class(self):
        """A request handler serving this server's pages and reports, for
        this server and for others that front it."""
        probe = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                probe.handle_get(self)

            def do_POST(self):
                probe.handle_post(self)

        return Handler

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(WAIT)

    def reset(self):
        with self.lock:
            self.reports.clear()
            self.requests.clear()
            for hold in self.holds.values():
                if isinstance(hold, threading.Event):
                    hold.set()
            self.holds.clear()
            for gate in self.gates.values():
                gate.set()
            self.gates.clear()

    def handle_get(self, request):
        path = urllib.parse.urlsplit(request.path).path
        with self.lock:
            self.requests.append(request.path)
            self.lock.notify_all()
            hold = self.holds.get(path)
        if path == "/redirect":
            # An open redirect, as many real servers have one.
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(request.path).query)
            request.send_response(302)
            request.send_header("Location", query.get("to", ["/"])[0])
            request.send_header("Content-Length", "0")
            request.end_headers()
            return
        parts = path.split("/")
        name = parts[2] if len(parts) > 2 and parts[1] == "e2e" else ""
        page = os.path.join(PAGES, name + ".html")
        if not name.isalnum() or not os.path.isfile(page):
            request.send_error(404)
            return
        if isinstance(hold, threading.Event):
            hold.wait(WAIT)
        elif hold:
            self.wait_report(hold, timeout=WAIT, required=False)
        with open(page, encoding="utf-8") as file:
            body = self.fill(file.read(), request)
        self.send_page(request, 200, body.encode("utf-8"))

    def fill(self, body, request):
        """A page's text with the server's addresses filled in."""
        return body.replace("{{SAME}}", self.same).replace("{{FOREIGN}}", self.foreign)

    @staticmethod
    def send_page(request, status, data, headers=()):
        """An HTML page, never cached, with the further headers given."""
        request.send_response(status)
        for name, value in headers:
            request.send_header(name, value)
        request.send_header("Content-Type", "text/html; charset=utf-8")
        request.send_header("Cache-Control", "no-store")
        request.send_header("Content-Length", str(len(data)))
        request.end_headers()
        request.wfile.write(data)

    def handle_post(self, request):
        length = int(request.headers.get("Content-Length", "0"))
        body = request.rfile.read(length)
        try:
            report = json.loads(body.decode("utf-8"))
        except ValueError:
            report = {"kind": "unreadable", "body": body.decode("utf-8", "replace")}
        with self.lock:
            report["afterRequests"] = len(self.requests)
            self.reports.append(report)
            self.lock.notify_all()
            gate = self.gates.get(report.get("kind"))
        if gate:
            gate.wait(WAIT)
        request.send_response(204)
        request.end_headers()

    def wait_report(self, kind, timeout=WAIT, required=True, where=None):
        """The first report of that kind (and matching where), waiting for it."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while True:
                for report in self.reports:
                    if report.get("kind") == kind and (where is None or where(report)):
                        return report
                left = deadline - time.monotonic()
                if left <= 0:
                    if required:
                        raise AssertionError("no %r report; got %r after requests %r" % (kind, self.reports, self.requests))
                    return None
                self.lock.wait(left)

    def gate(self, kind):
        """The page that sends a report of that kind waits for release(kind)."""
        with self.lock:
            self.gates[kind] = threading.Event()

    def release(self, kind):
        with self.lock:
            gate = self.gates.get(kind)
        if gate:
            gate.set()

    def wait_request(self, path, timeout=WAIT):
        """How many requests had come when the one for path came."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while path not in self.requests:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("no request for %s; got %r" % (path, self.requests))
                self.lock.wait(left)
            return self.requests.index(path) + 1

    def count_requests(self, path):
        with self.lock:
            return sum(1 for seen in self.requests if seen == path)

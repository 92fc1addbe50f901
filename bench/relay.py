"""The start-up benchmark across a network, for run_bench.py.

A real server is a round trip or more away; the loopback server is not. A
relay of the benchmark's own, on loopback, stands in for the network: it
forwards each connection to the loopback server and holds every chunk DELAY
seconds in each direction, and holds the first bytes a client sends until a
TCP handshake would have ended (one round trip after the connection was
accepted). TLS runs through it end to end, so each handshake pays its round
trips as it would across the network.

Routes, each measured for every program in the same run:

  loopback   the loopback server itself (run_bench.py's own figures)
  relay      plain HTTP through the relay
  relay-tls  HTTPS through the relay, with a test certificate of this run

How each program trusts the test certificate, without a switch in any
program that turns checks off:

  WebKitGTK programs (Corvane, Epiphany, the bare window) check against the
  system's bundle, /etc/ssl/certs/ca-certificates.crt, which GnuTLS reads
  (glib-networking has no setting of its own for it). Each start runs in a
  mount namespace of its own in which that file is the system bundle plus
  the test authority (unshare -m, mount --bind), as a test machine that
  trusts a private authority would be.
  Chromium verifies with its own store; --ignore-certificate-errors-spki-list
  names the server key's SPKI hash, which it honours with --user-data-dir.
  Chromium starts in the same kind of namespace, so every program pays the
  same wrapper.
"""

import asyncio
import base64
import hashlib
import os
import ssl
import subprocess
import threading

DELAY = 0.025  # seconds each way: 50 ms round trip
ROUTES = ("loopback", "relay", "relay-tls")
SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"


class Relay:
    """Loopback TCP relay to (host, port) that delays both directions."""

    def __init__(self, target, delay=DELAY):
        self.target = target
        self.delay = delay
        self.loop = asyncio.new_event_loop()
        started = threading.Event()
        self.port = None

        async def listen():
            self.server = await asyncio.start_server(self.connect, "127.0.0.1", 0)
            self.port = self.server.sockets[0].getsockname()[1]
            started.set()

        self.thread = threading.Thread(target=self.loop.run_until_complete,
                                       args=(self.serve(listen),), daemon=True)
        self.thread.start()
        started.wait(10)

    async def serve(self, listen):
        self.stopping = asyncio.Event()
        await listen()
        await self.stopping.wait()
        self.server.close()
        # Connections a program left open end with the relay.
        pending = [task for task in asyncio.all_tasks() if task is not asyncio.current_task()]
        for task in pending:
            task.cancel()
        await asyncio.gather(*pending, return_exceptions=True)

    def stop(self):
        self.loop.call_soon_threadsafe(self.stopping.set)
        self.thread.join(10)

    async def connect(self, reader, writer):
        # The client believes it is connected now; across a network the
        # handshake would have taken one round trip.
        established = self.loop.time() + 2 * self.delay
        upstream_writer = None
        try:
            upstream_reader, upstream_writer = await asyncio.open_connection(*self.target)
            await asyncio.gather(self.carry(reader, upstream_writer, established),
                                 self.carry(upstream_reader, writer, 0.0))
        except (OSError, asyncio.CancelledError):
            pass  # the server refused, an end went away, or the relay is stopping
        finally:
            for end in (writer, upstream_writer):
                if end is not None:
                    end.close()

    async def carry(self, source, destination, not_before):
        """Each chunk leaves DELAY after it came (and not before not_before), in order."""
        queue = asyncio.Queue()

        async def deliver():
            while True:
                due, data = await queue.get()
                wait = due - self.loop.time()
                if wait > 0:
                    await asyncio.sleep(wait)
                if not data:
                    if destination.can_write_eof():
                        destination.write_eof()
                    return
                destination.write(data)
                try:
                    await destination.drain()
                except (ConnectionError, OSError):
                    return  # the other end is gone; so is this direction

        sender = asyncio.ensure_future(deliver())
        try:
            while True:
                data = await source.read(65536)
                queue.put_nowait((max(self.loop.time(), not_before) + self.delay, data))
                if not data:
                    break
        except (ConnectionError, OSError):
            queue.put_nowait((0.0, b""))
        await sender


# ------------------------------------------------------------------ certificate

class TestCertificate:
    """A test authority and a server certificate for 127.0.0.1, made with openssl."""

    def __init__(self, folder):
        os.makedirs(folder, exist_ok=True)
        self.folder = folder
        self.authority = os.path.join(folder, "authority.pem")
        self.certificate = os.path.join(folder, "server.pem")
        self.key = os.path.join(folder, "server.key")
        self.bundle = os.path.join(folder, "ca-certificates.crt")
        authority_key = os.path.join(folder, "authority.key")
        request = os.path.join(folder, "server.csr")
        extensions = os.path.join(folder, "server.ext")
        with open(extensions, "w") as f:
            f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                    "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1\n")
        curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        self.openssl(["req", "-x509"] + curve + ["-keyout", authority_key, "-out", self.authority,
                     "-days", "2", "-subj", "/CN=Corvane bench test authority",
                     "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign"])
        self.openssl(["req"] + curve + ["-keyout", self.key, "-out", request,
                     "-subj", "/CN=127.0.0.1"])
        self.openssl(["x509", "-req", "-in", request, "-CA", self.authority, "-CAkey",
                      authority_key, "-CAcreateserial", "-out", self.certificate, "-days", "2",
                      "-extfile", extensions])
        with open(self.bundle, "wb") as out:
            with open(SYSTEM_BUNDLE, "rb") as system:
                out.write(system.read())
            with open(self.authority, "rb") as test:
                out.write(b"\n" + test.read())
        public_key = self.openssl(["x509", "-in", self.certificate, "-noout", "-pubkey"])
        spki = self.openssl(["pkey", "-pubin", "-outform", "DER"], public_key)
        self.spki_hash = base64.b64encode(hashlib.sha256(spki).digest()).decode()

    @staticmethod
    def openssl(arguments, given=None):
        return subprocess.run(["openssl"] + arguments, input=given, capture_output=True,
                              check=True, timeout=60).stdout


def serve_tls(bench_server, certificate):
    """A second listener of the bench server's own handler, over TLS."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate.certificate, certificate.key)
    handler = bench_server.httpd.RequestHandlerClass
    httpd = type(bench_server.httpd)(("127.0.0.1", 0), handler)
    httpd.daemon_threads = True
    # The handshake happens in the request's own thread, at its first read.
    httpd.socket = context.wrap_socket(httpd.socket, server_side=True,
                                       do_handshake_on_connect=False)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd


# ----------------------------------------------------------------------- routes

class Route:
    """Where the programs fetch the page: an origin, and what trusting it takes."""

    def __init__(self, name, server, certificate=None):
        self.name = name
        self.server = server
        self.certificate = certificate

    def instance(self, instance):
        return RoutedInstance(instance, self)

    def wrap(self, program, command, env):
        if not self.certificate:
            return command, env
        if program == "chromium":
            command = command[:1] + ["--ignore-certificate-errors-spki-list="
                                     + self.certificate.spki_hash] + command[1:]
        # The preloaded marks belong to the program, not to the wrapper.
        env = dict(env)
        env["CORVANE_BENCH_PRELOAD"] = env.pop("LD_PRELOAD", "")
        script = ('mount --bind "$0" %s || exit 1; '
                  'if [ -n "$CORVANE_BENCH_PRELOAD" ]; then export LD_PRELOAD="$CORVANE_BENCH_PRELOAD"; fi; '
                  'exec "$@"' % SYSTEM_BUNDLE)
        return (["unshare", "-m", "--propagation", "private", "sh", "-c", script,
                 self.certificate.bundle] + command, env)


class Seen:
    """An object as a route shows it: the inner one's attributes, a few replaced."""

    def __init__(self, inner):
        self.inner = inner

    def __getattr__(self, name):
        return getattr(self.inner, name)


class RoutedServer(Seen):
    """The bench server's reports, at the route's origin."""

    def __init__(self, server, origin):
        super().__init__(server)
        self.origin = origin


class RoutedInstance(Seen):
    """A program's instance whose start goes through the route's wrapper."""

    def __init__(self, instance, route):
        super().__init__(instance)
        self.route = route

    def command(self, url, session):
        command, env = self.inner.command(url, session)
        return self.route.wrap(self.inner.program, command, env)


class Network:
    """The relays, the TLS listener and the test certificate of one run."""

    def __init__(self, server, work):
        self.certificate = TestCertificate(os.path.join(work, "certificate"))
        self.tls = serve_tls(server, self.certificate)
        port = server.httpd.server_address[1]
        self.relays = [Relay(("127.0.0.1", port)),
                       Relay(("127.0.0.1", self.tls.server_address[1]))]
        self.routes = [
            Route("loopback", server),
            Route("relay", RoutedServer(server, "http://127.0.0.1:%d" % self.relays[0].port)),
            Route("relay-tls", RoutedServer(server, "https://127.0.0.1:%d" % self.relays[1].port),
                  self.certificate),
        ]

    def stop(self):
        for relay in self.relays:
            relay.stop()
        self.tls.shutdown()
        self.tls.server_close()


# ---------------------------------------------------------------------- figures

def figures(results, summarise, cell, median_of, ratio_text):
    """Markdown lines: first frame and first request through the relay, and
    every route's ratios against the faster (smaller) peer and the bare window."""
    start = results.get("start") or {}
    runs = start.get("runs") or []
    by_route = {route: summarise([r for r in runs if r.get("route", "loopback") == route])
                for route in ROUTES}
    names = {"corvane": "Corvane", "chromium": "`chromium --app`", "epiphany": "Epiphany",
             "bare": "bare WebKitGTK window, not a peer",
             "unsandboxed": "Corvane without the sandbox, not a peer"}
    lines = ["### Start-up across a network (a relay adding %.0f ms each way), ms, median "
             "(min–max)" % (DELAY * 1000), ""]
    for route, label in (("relay", "plain HTTP"), ("relay-tls", "HTTPS, a test certificate")):
        table = by_route[route]
        if not any(table.get(key, {}).get("firstFrameMs") for key in table):
            lines += ["%s: no start reported." % label, ""]
            continue
        lines += ["%s:" % label, "",
                  "| program | first frame, fresh | first frame, warm | first request, fresh "
                  "| first request, warm |", "|---|---:|---:|---:|---:|"]
        for program in names:
            fresh, warm = table.get(program + "/fresh"), table.get(program + "/warm")
            if not fresh:
                continue
            failed = fresh["failed"] + warm["failed"]
            lines.append("| %s%s | %s | %s | %s | %s |" % (
                names[program], " (%d failed)" % failed if failed else "",
                cell(fresh, "firstFrameMs"), cell(warm, "firstFrameMs"),
                cell(fresh, "firstRequestMs"), cell(warm, "firstRequestMs")))
        lines.append("")
    lines += ["Corvane's ratios on every route (medians of the same run):", "",
              "| route | figure | ÷ faster (for memory: smaller) peer, fresh | warm "
              "| ÷ bare window, fresh | warm |",
              "|---|---|---:|---:|---:|---:|"]
    for route in ROUTES:
        table = by_route[route]
        for key, label in (("firstFrameMs", "first frame"), ("firstRequestMs", "first request")):
            peers = [ratio_text(median_of(table.get("corvane/" + mode), key),
                                [median_of(table.get(p + "/" + mode), key)
                                 for p in ("chromium", "epiphany")]) for mode in ("fresh", "warm")]
            bare = [ratio_text(median_of(table.get("corvane/" + mode), key),
                               [median_of(table.get("bare/" + mode), key)])
                    for mode in ("fresh", "warm")]
            lines.append("| %s | %s | %s | %s | %s | %s |" % (route, label, *peers, *bare))
    loopback = by_route["loopback"]
    for key, label in (("memory.Pss", "whole-tree PSS"), ("memory.Private", "whole-tree private")):
        figures_by_mode = [[ratio_text(median_of(loopback.get("corvane/" + mode), key),
                                       [median_of(loopback.get(p + "/" + mode), key)
                                        for p in group]) for mode in ("fresh", "warm")]
                           for group in (("chromium", "epiphany"), ("bare",))]
        lines.append("| loopback | %s | %s | %s | %s | %s |" % (
            label, *figures_by_mode[0], *figures_by_mode[1]))
    lines.append("")
    return lines

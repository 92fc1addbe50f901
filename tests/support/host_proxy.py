"""The probe server that is also the program's HTTP proxy, so that frames and
popups can live on any host name: every http:// address the program asks for
through it is answered by the probe server itself, whatever its host.

The program reaches it with proxy_environment(); pages find the host they were
asked for as {{HOST}} and any other proxied host's address as
address(host, path).
"""

import urllib.parse

from support.probe_server import ProbeServer


class HostProxyServer(ProbeServer):
    """The probe server, answering as any host the program asks for through it."""

    def __init__(self):
        super().__init__()
        self.hosts_asked = []

    def proxy_environment(self):
        """The variables that send the program's http:// requests here."""
        return {"GIO_USE_PROXY_RESOLVER": "libproxy", "no_proxy": "",
                "http_proxy": self.same + "/"}

    @staticmethod
    def address(host, path="/"):
        """An address on a proxied host: port 80, answered by this server."""
        return "http://%s%s" % (host, path)

    def handle_get(self, request):
        self.take_proxied_form(request)
        super().handle_get(request)

    def handle_post(self, request):
        self.take_proxied_form(request)
        super().handle_post(request)

    def take_proxied_form(self, request):
        """A proxied request names its whole address; keep its host and
        answer the path as any other request."""
        request.asked_host = request.headers.get("Host", "").split(":")[0]
        if request.path.startswith("http://"):
            parts = urllib.parse.urlsplit(request.path)
            request.asked_host = parts.hostname or ""
            request.path = urllib.parse.urlunsplit(("", "", parts.path or "/", parts.query, ""))
            with self.lock:
                self.hosts_asked.append(request.asked_host)

    def fill(self, body, request):
        return super().fill(body, request).replace("{{HOST}}", getattr(request, "asked_host", ""))

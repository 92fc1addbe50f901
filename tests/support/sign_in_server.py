"""The probe server with HTTP sign-in: pages behind Basic and Digest under
/auth/, on any host through it as the program's proxy (support/host_proxy.py),
and, for one host, a proxy that asks for Basic sign-in first."""

import base64
import hashlib
import os
import re
import secrets
import urllib.parse

from support.host_proxy import HostProxyServer
from support.probe_server import PAGES

SIGN_IN_TITLE = "登录 / Sign in"
USER, PASSWORD = "ana", "s3cret!"
REALM = "Corvane tests"
# A host that only the proxy knows: the program reaches it through the proxy,
# after signing in to the proxy, or not at all.
PROXIED_HOST = "corvane-auth.test"


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


class AuthServer(HostProxyServer):
    """The probe server, with pages behind Basic and Digest sign-in under
    /auth/ on any host, and a proxy that asks for Basic sign-in first on the
    way to PROXIED_HOST."""

    def __init__(self):
        super().__init__()
        self.nonce = secrets.token_hex(16)

    def basic_ok(self, header):
        expected = base64.b64encode(("%s:%s" % (USER, PASSWORD)).encode()).decode()
        return header == "Basic " + expected

    def digest_ok(self, header, method):
        if not header or not header.startswith("Digest "):
            return False
        fields = {key: quoted if quoted else plain for key, quoted, plain in
                  re.findall(r'(\w+)=(?:"([^"]*)"|([^,\s]*))', header[len("Digest "):])}
        if (fields.get("username"), fields.get("realm"), fields.get("nonce")) != (
                USER, REALM, self.nonce):
            return False
        ha1 = md5("%s:%s:%s" % (USER, REALM, PASSWORD))
        ha2 = md5("%s:%s" % (method, fields.get("uri", "")))
        if fields.get("qop") == "auth":
            wanted = md5(":".join([ha1, self.nonce, fields.get("nc", ""),
                                   fields.get("cnonce", ""), "auth", ha2]))
        else:
            wanted = md5("%s:%s:%s" % (ha1, self.nonce, ha2))
        return fields.get("response") == wanted

    def refuse(self, request, status, header, challenge):
        with open(os.path.join(PAGES, "httpauthrefused.html"), "rb") as file:
            body = file.read()
        self.send_page(request, status, body, [(header, challenge)])

    def handle_get(self, request):
        if (request.path.startswith("http://")
                and urllib.parse.urlsplit(request.path).hostname == PROXIED_HOST
                and not self.basic_ok(request.headers.get("Proxy-Authorization"))):
            self.refuse(request, 407, "Proxy-Authenticate", 'Basic realm="%s"' % REALM)
            return
        self.take_proxied_form(request)
        path = urllib.parse.urlsplit(request.path).path
        if path.startswith("/auth/basic/"):
            if not self.basic_ok(request.headers.get("Authorization")):
                self.refuse(request, 401, "WWW-Authenticate", 'Basic realm="%s"' % REALM)
                return
        elif path.startswith("/auth/digest/"):
            if not self.digest_ok(request.headers.get("Authorization"), "GET"):
                self.refuse(request, 401, "WWW-Authenticate",
                            'Digest realm="%s", qop="auth", nonce="%s", algorithm=MD5' % (
                                REALM, self.nonce))
                return
        if path.startswith("/auth/"):
            request.path = "/e2e/httpauth"
        super().handle_get(request)

#!/usr/bin/env python3
"""HTTP sign-in (Basic and Digest, of a server and of a proxy) in the real
Linux program.

The test server asks for a name and a password the way a server or a proxy
does (401 or 407 with its challenge); the driver answers the program's
sign-in dialog as a user does, from the keyboard alone: the name, Tab, the
password, Enter, with no click. The page behind the sign-in reports that it
was reached. Uses the Xvfb, test server and program runner of e2e_test.py.

    sign_in_test.py --corvane build/linux/corvane [unittest args]
"""

import base64
import contextlib
import hashlib
import os
import re
import secrets
import sys
import urllib.parse

import e2e_test
from e2e_test import wait_for

SIGN_IN_TITLE = "登录 / Sign in"
USER, PASSWORD = "ana", "s3cret!"
REALM = "Corvane tests"
# A host that only the proxy knows: the program reaches it through the proxy
# or not at all.
PROXIED_HOST = "corvane-auth.test"

options = None


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


class AuthServer(e2e_test.ProbeServer):
    """The probe server, with pages behind Basic and Digest sign-in under
    /auth/, and a proxy that asks for Basic sign-in first."""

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
        with open(os.path.join(e2e_test.PAGES, "httpauthrefused.html"), "rb") as file:
            body = file.read()
        request.send_response(status)
        request.send_header(header, challenge)
        request.send_header("Content-Type", "text/html; charset=utf-8")
        request.send_header("Cache-Control", "no-store")
        request.send_header("Content-Length", str(len(body)))
        request.end_headers()
        request.wfile.write(body)

    def handle_get(self, request):
        if request.path.startswith("http://"):
            if not self.basic_ok(request.headers.get("Proxy-Authorization")):
                self.refuse(request, 407, "Proxy-Authenticate", 'Basic realm="%s"' % REALM)
                return
            parts = urllib.parse.urlsplit(request.path)
            request.path = urllib.parse.urlunsplit(("", "", parts.path, parts.query, ""))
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


@contextlib.contextmanager
def environment(values):
    """The program started meanwhile gets these variables too."""
    before = {key: os.environ.get(key) for key in values}
    os.environ.update(values)
    try:
        yield
    finally:
        for key, value in before.items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value


class SignIn(e2e_test.ProgramTestCase):
    scratch_prefix = "corvane-sign-in-"
    forbid_criticals = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.stop()
        cls.server = AuthServer()

    def sign_in_dialog(self, run, other_than=None):
        def found():
            if run.process.poll() is not None:
                raise AssertionError("the program ended:\n" + run.log())
            windows = run.xdotool("search", "--all", "--onlyvisible", "--pid",
                                  str(run.process.pid), "--name", "^%s$" % SIGN_IN_TITLE,
                                  check=False).split()
            windows = [int(window) for window in windows if int(window) != other_than]
            return windows[0] if windows else None
        return wait_for(found, "the sign-in dialog")

    def answer(self, run, name, password):
        """The name, Tab, the password and Enter, into whatever has the keyboard."""
        run.xdotool("type", "--delay", "20", "--", name)
        run.xdotool("key", "Tab")
        run.xdotool("type", "--delay", "20", "--", password)
        run.xdotool("key", "Return")

    def test_the_keyboard_alone_signs_in(self):
        proxy = {"GIO_USE_PROXY_RESOLVER": "libproxy", "no_proxy": "",
                 "http_proxy": self.server.same + "/"}
        cases = [
            # label, address, environment, the answers in turn, then the report
            ("Basic", self.server.same + "/auth/basic/page", {},
             [(USER, PASSWORD)], "httpauth-ok"),
            ("Digest", self.server.same + "/auth/digest/page", {},
             [(USER, PASSWORD)], "httpauth-ok"),
            ("a proxy", "http://%s/e2e/httpauth" % PROXIED_HOST, proxy,
             [(USER, PASSWORD)], "httpauth-ok"),
            ("a wrong password asks again", self.server.same + "/auth/basic/again", {},
             [(USER, "wrong"), (USER, PASSWORD)], "httpauth-ok"),
            ("Escape leaves the server's refusal", self.server.same + "/auth/basic/no", {},
             [None], "httpauth-refused"),
        ]
        for label, address, variables, answers, outcome in cases:
            with self.subTest(label):
                self.server.reset()
                self.store(address)
                with environment(variables):
                    run = self.start()
                try:
                    dialog = None
                    for answer in answers:
                        dialog = self.sign_in_dialog(run, other_than=dialog)
                        if answer is None:
                            run.xdotool("key", "Escape")
                        else:
                            self.answer(run, *answer)
                    report = self.server.wait_report(outcome)
                    self.assertTrue(report["href"].startswith(address.split("/auth/")[0]),
                                    report)
                    self.assertEqual(run.close(), 0, run.log())
                finally:
                    run.kill()


def main():
    global options
    parser = e2e_test.program_parser(__doc__)
    options, rest = e2e_test.program_options(parser)
    return e2e_test.run_suite("sign_in", ("Xvfb", "xdotool"), rest)


if __name__ == "__main__":
    sys.exit(main())

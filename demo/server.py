#!/usr/bin/env python3
"""Serves the demo application on 127.0.0.1, on a free port by default.

    server.py [--port N] [--port-file FILE]

The chosen port is printed, and written to FILE when given (whole, at once).
"""

import argparse
import functools
import http.server
import os
import sys

DEMO = os.path.dirname(os.path.abspath(__file__))


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    args = parser.parse_args()
    handler = functools.partial(QuietHandler, directory=DEMO)
    with http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler) as httpd:
        port = httpd.server_address[1]
        if args.port_file:
            temporary = args.port_file + ".tmp"
            with open(temporary, "w") as file:
                file.write("%d\n" % port)
            os.replace(temporary, args.port_file)
        print("demo: http://127.0.0.1:%d" % port, flush=True)
        try:
            httpd.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Video and audio in the real Linux program, as a user's browser plays them.

The page plays small clips with their sound on a real click: H.264 video with
AAC sound in MP4, VP8 with Opus in WebM, and the sound of each alone
(tests/e2e/media/, made by make_clips.sh there). Each must reach its end, the
pictures decoded.
Uses the Xvfb, test server and program runner of tests/support.

    media_test.py --corvane build/linux/corvane [unittest args]
"""

import os
import re
import sys

from support import suite
from support.linux_program import ProgramTestCase
from support.probe_server import ProbeServer

MEDIA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "media")
TYPES = {".mp4": "video/mp4", ".webm": "video/webm", ".m4a": "audio/mp4"}


class MediaServer(ProbeServer):
    """The probe server, with the clips under /media/, parts of them too
    (Range), as media elements ask for them."""

    def handle_get(self, request):
        path = request.path.split("?")[0]
        if not path.startswith("/media/"):
            super().handle_get(request)
            return
        with self.lock:
            self.requests.append(request.path)
            self.lock.notify_all()
        name = path[len("/media/"):]
        extension = os.path.splitext(name)[1]
        file_path = os.path.join(MEDIA, name)
        if "/" in name or extension not in TYPES or not os.path.isfile(file_path):
            request.send_error(404)
            return
        with open(file_path, "rb") as file:
            body = file.read()
        wanted = re.fullmatch(r"bytes=(\d+)-(\d*)", request.headers.get("Range", ""))
        if wanted:
            start = int(wanted.group(1))
            end = min(int(wanted.group(2)) if wanted.group(2) else len(body) - 1, len(body) - 1)
            if start >= len(body):
                request.send_response(416)
                request.send_header("Content-Range", "bytes */%d" % len(body))
                request.end_headers()
                return
            request.send_response(206)
            request.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, len(body)))
            body = body[start:end + 1]
        else:
            request.send_response(200)
        request.send_header("Content-Type", TYPES[extension])
        request.send_header("Accept-Ranges", "bytes")
        request.send_header("Content-Length", str(len(body)))
        request.end_headers()
        try:
            request.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the player had what it needed


class Media(ProgramTestCase):
    scratch_prefix = "corvane-media-"

    @classmethod
    def make_server(cls):
        return MediaServer()

    def test_mp4_and_webm_clips_and_their_sound_play_to_their_end(self):
        clips = [
            # clip, what it holds
            ("clip.mp4", "H.264 and AAC in MP4"),
            ("clip.webm", "VP8 and Opus in WebM"),
            # A clip's picture plays on when its sound has no decoder; its
            # sound alone plays only through one.
            ("sound.m4a", "AAC alone"),
            ("sound.webm", "Opus alone"),
        ]
        self.store(self.server.same + "/e2e/media?clips=" + ",".join(name for name, _ in clips))
        run = self.start()
        self.server.wait_report("media-ready")
        run.xdotool("mousemove", "--window", str(run.window), "640", "50", "click", "1")
        for name, holds in clips:
            with self.subTest(holds):
                report = self.server.wait_report("media-ended",
                                                 where=lambda report: report["name"] == name)
                self.assertNotIn("error", report, "MediaError %s" % report.get("error"))
                self.assertNotIn("refused", report)
                self.assertAlmostEqual(report["position"], report["duration"], delta=0.15)
                self.assertAlmostEqual(report["duration"], 1.0, delta=0.15)
                if name.startswith("clip."):
                    self.assertEqual(report["size"], [160, 120], "the picture as decoded")
        self.close(run)


def main():
    parser = suite.program_parser(__doc__)
    return suite.main(parser, "media", ("Xvfb", "xdotool"))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Downloads in the real Linux program.

A test server of its own serves files as attachments, of a type the engine
cannot show, behind `download` links, slowly, and large; the page makes a
blob download. The driver clicks the links with xdotool, reads the download
folder (set in the run's user-dirs.dirs) and the notice from the screen.

    downloads_test.py --corvane build/linux/corvane [unittest args]
"""

import os
import shlex
import shutil
import sys
import threading
import time
import urllib.parse

from support import accessibility
from support import suite
from support.display import SCREEN_HEIGHT, SCREEN_WIDTH
from support.linux_program import Corvane, ProgramTestCase
from support.host_proxy import HostProxyServer
from support.waiting import WAIT, wait_for
from support.x_client import request_close, save_screen, screen_area

SCREENSHOT = "download-notice.png"

SERVED_REPORT = b"served report\n"
SERVED_UNKNOWN = b"\x00\x01bytes of no type the engine shows\n"
SERVED_NOTES = b"notes served as text\n"
BLOB_NOTES = b"made in the page\n"


def patterned(size):
    return bytes((i * 7 + 3) % 251 for i in range(size))


SLOW_BODY = patterned(256 * 1024)
SLOW_FIRST_PART = 64 * 1024  # sent at once; the rest when the test lets it go
LARGE_BODY = patterned(2 * 1024 * 1024)

# A Windows program, served by a frame of another host as a document, an
# invisible Hangul filler after the name's extension.
DISGUISED_PROGRAM = b"MZ\x90\x00\x03\x00\x00\x00" + patterned(4096)
DISGUISED_NAME = "Statement-2026-11.pdf\u3164"

# The links of pages/downloads.html, by where their middle is on the screen
# (the window fills the screen from its upper left corner).
LINKS = {name: (150, 81 + 52 * row) for row, name in enumerate(
    ("attachment", "unknown", "attribute", "blob", "slow", "large", "framed", "climbing", "newtab",
     "opened", "broken"))}

NOTICE_GOES_AFTER = 5  # seconds a saved notice stays once left alone

DOWNLOADS_QUESTION = "下载仍在进行 / Downloads are in progress"

# What the notice says when it cannot open what was asked (download_notice.cpp).
NO_FOLDER_PROGRAM = "没有可打开文件夹的程序。/ No program opens folders."
NO_FILE_PROGRAM = "没有可打开此类文件的程序。/ No program opens this kind of file."
NOT_OPENED_PROGRAM = ("这是程序或启动器，不从这里打开。/ This file is a program or a launcher: "
                      "it is not opened from here.")

SEVERAL_FROM_FRAME = ("http://files.example 想要下载多个文件。/ http://files.example wants to "
                      "download several files.")

SEVERAL_FROM_SERVER = "%s 想要下载多个文件。/ %s wants to download several files."
# The link of pages/downloadsender.html, on the screen, when it is the page.
SENDER_LINK = (160, 31)
# The link inside the frame of pages/downloadframe.html, on the screen.
FRAME_LINK = (184, 91)


class DownloadServer(HostProxyServer):
    """The probe server, with the files the page links to under /files/, on
    any host asked for through it."""

    def __init__(self):
        super().__init__()
        self.slow_release = threading.Event()
        self.slow_cut = threading.Event()

    def reset(self):
        super().reset()
        self.slow_release.set()  # a slow download held by the last test ends
        self.slow_release = threading.Event()
        self.slow_cut = threading.Event()

    def handle_get(self, request):
        self.take_proxied_form(request)
        path = request.path.split("?")[0]
        if path.startswith("/files/burst/"):
            path = "/files/burst"
        files = {
            "/files/burst": (b"burst\n", "text/plain", None),
            "/files/disguised": (DISGUISED_PROGRAM, "application/pdf",
                                 "attachment; filename*=UTF-8''" +
                                 urllib.parse.quote(DISGUISED_NAME)),
            "/files/attachment": (SERVED_REPORT, "text/plain; charset=utf-8",
                                  'attachment; filename="report.txt"'),
            "/files/attachment/climbing": (SERVED_REPORT, "text/plain; charset=utf-8",
                                           'attachment; filename="../../.climbing.txt"'),
            "/files/unknown/data.corvane": (SERVED_UNKNOWN, "application/x-corvane-unknown", None),
            "/files/unknown/framed.corvane": (SERVED_UNKNOWN, "application/x-corvane-unknown",
                                              None),
            "/files/plain/notes.txt": (SERVED_NOTES, "text/plain; charset=utf-8", None),
            "/files/large/large.bin": (LARGE_BODY, "application/octet-stream", None),
            "/files/slow/big.bin": (SLOW_BODY, "application/octet-stream", None),
        }
        if path not in files and path != "/files/broken/cut.bin":
            super().handle_get(request)
            return
        with self.lock:
            self.requests.append(request.path)
            self.lock.notify_all()
        if path == "/files/broken/cut.bin":
            # Less than it promised, then the connection ends: a failed download.
            request.send_response(200)
            request.send_header("Content-Type", "application/octet-stream")
            request.send_header("Content-Length", str(len(SLOW_BODY)))
            request.end_headers()
            request.wfile.write(SLOW_BODY[:1000])
            request.close_connection = True
            return
        body, kind, disposition = files[path]
        release = self.slow_release if path == "/files/slow/big.bin" else None
        request.send_response(200)
        request.send_header("Content-Type", kind)
        if disposition:
            request.send_header("Content-Disposition", disposition)
        request.send_header("Cache-Control", "no-store")
        request.send_header("Content-Length", str(len(body)))
        request.end_headers()
        try:
            if release is None:
                request.wfile.write(body)
                return
            request.wfile.write(body[:SLOW_FIRST_PART])
            request.wfile.flush()
            release.wait(WAIT * 2)
            # In pieces: a write after the program has hung up fails.
            for start in range(SLOW_FIRST_PART, len(body), 8192):
                request.wfile.write(body[start:start + 8192])
                request.wfile.flush()
                time.sleep(0.01)
        except (BrokenPipeError, ConnectionResetError):
            self.slow_cut.set()  # the program cancelled it


# The notice's colours (download_notice.cpp): the edge of the card tells the
# state; its buttons have a colour of their own.
STATE_COLOURS = {"running": (0x3B, 0x82, 0xF6), "saved": (0x22, 0xC5, 0x5E),
                 "failed": (0xEF, 0x44, 0x44)}
CARD = (0x23, 0x27, 0x2E)
BUTTON = (0x46, 0x50, 0x61)
NOTICE_AREA = (640, 200, 640, 600)  # the lower right of the screen: left, top, width, height


STATE_OF_COLOUR = {colour: state for state, colour in STATE_COLOURS.items()}


def read_notices(display):
    """The notices on the screen, top to bottom: each a dict with its state
    and its box on the screen, read from the pixels (solid fills, so the
    colours match exactly)."""
    left, top, width, height = NOTICE_AREA
    rows = screen_area(display, left, top, width, height)
    # The cards' coloured edge: the leftmost column of state colour.
    edge = None
    for x in range(width):
        if sum(1 for y in range(0, height, 2) if rows[y][x] in STATE_OF_COLOUR) >= 10:
            edge = x
            break
    if edge is None:
        return []
    notices = []
    column = edge + 3
    y = 0
    while y < height:
        state = STATE_OF_COLOUR.get(rows[y][column])
        if state is None:
            y += 1
            continue
        start = y
        while y < height and STATE_OF_COLOUR.get(rows[y][column]) == state:
            y += 1
        if y - start < 20:
            continue  # not a card's edge
        middle = rows[(start + y) // 2]
        right = max(x for x in range(width) if middle[x] == CARD)
        button = [(x, row) for row in range(start, y) for x in range(edge, right)
                  if rows[row][x] == BUTTON]
        notice = {"state": state, "left": left + edge, "top": top + start,
                  "right": left + right, "bottom": top + y, "buttons": [], "button_boxes": []}
        if button:
            # The buttons stand in one row: runs of their colour along its
            # top, above their words.
            ys = [row for _, row in button]
            row = min(ys) + 2
            run_start = None
            for x in range(edge, right + 2):
                inside = x <= right and rows[row][x] == BUTTON
                if inside and run_start is None:
                    run_start = x
                elif not inside and run_start is not None:
                    if x - run_start > 10:
                        notice["buttons"].append((left + (run_start + x) // 2,
                                                  top + (min(ys) + max(ys)) // 2))
                        notice["button_boxes"].append((left + run_start, top + min(ys),
                                                       x - run_start, max(ys) - min(ys) + 1))
                    run_start = None
        notices.append(notice)
    return notices


def luminance(colour):
    def linear(channel):
        channel /= 255
        return channel / 12.92 if channel <= 0.04045 else ((channel + 0.055) / 1.055) ** 2.4
    red, green, blue = (linear(channel) for channel in colour)
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def contrast(first, second):
    lighter, darker = sorted((luminance(first), luminance(second)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


def has_focus_ring(display, box):
    """A line across most of the button, at 3:1 at least against it: the
    ring's edge (the label's letters leave gaps)."""
    left, top, width, height = box
    rows = screen_area(display, left, top, width, height)
    return any(sum(1 for colour in row if contrast(colour, BUTTON) >= 3) >= width * 0.7
               for row in rows)


def states(display):
    return [notice["state"] for notice in read_notices(display)]


def user_files(folder):
    """What the download folder holds, hidden entries (work folders) too."""
    try:
        return sorted(os.listdir(folder))
    except FileNotFoundError:
        return []


def read(path):
    with open(path, "rb") as file:
        return file.read()


class FolderMountedCorvane(Corvane):
    """A run in a mount namespace of its own, where a tmpfs mounted with the
    given options lies over the download folder. Only the program sees it;
    the driver reads it through /proc/<pid>/root."""

    def __init__(self, program, display, appdata, scratch, folder, mount_options):
        wrapper = os.path.join(appdata, "mounted-corvane")
        with open(wrapper, "w", encoding="utf-8") as file:
            # unshare and sh exec in turn: the program keeps this process id.
            file.write("#!/bin/sh\nexec unshare -m --propagation private sh -c "
                       "'mount -t tmpfs -o \"$0\" corvane-test \"$1\" && exec \"$2\"' "
                       "%s %s %s\n" % (shlex.quote(mount_options), shlex.quote(folder),
                                       shlex.quote(program)))
        os.chmod(wrapper, 0o755)
        super().__init__(wrapper, display, appdata, scratch)

    def seen(self, folder):
        return user_files("/proc/%d/root%s" % (self.process.pid, folder))


class Downloads(ProgramTestCase):
    scratch_prefix = "corvane-downloads-"
    forbid_criticals = True

    @classmethod
    def make_server(cls):
        return DownloadServer()

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.home = os.path.join(cls.scratch, "home")

    def setUp(self):
        super().setUp()
        self.downloads = os.path.join(self.appdata, "Saved Files")
        self.home_downloads = os.path.join(self.home, "Downloads")
        shutil.rmtree(self.home_downloads, ignore_errors=True)
        self.set_download_folder(self.downloads)
        self.store(self.server.same + "/e2e/downloads")

    def tearDown(self):
        self.server.reset()
        super().tearDown()

    def set_download_folder(self, folder):
        config = os.path.join(self.home, "config")
        os.makedirs(config, exist_ok=True)
        dirs = os.path.join(config, "user-dirs.dirs")
        if folder is None:
            if os.path.exists(dirs):
                os.remove(dirs)
            return
        with open(dirs, "w", encoding="utf-8") as file:
            file.write('XDG_DOWNLOAD_DIR="%s"\n' % folder)

    def open_page(self, run=None):
        run = run or self.start()
        self.server.wait_report("downloads-ready")
        return run

    def click(self, run, x, y):
        run.xdotool("mousemove", str(x), str(y), "click", "1")
        self.rest_pointer_on_the_notices(run)

    def rest_pointer_on_the_notices(self, run):
        # So no saved notice goes by itself while the test reads them: on
        # the lowest card's lower edge, off its buttons, so none is drawn
        # hovered.
        run.xdotool("mousemove", str(SCREEN_WIDTH - 12 - 60), str(SCREEN_HEIGHT - 12 - 4))

    def click_link(self, run, name):
        self.click(run, *LINKS[name])

    def wait_states(self, expected, what):
        wait_for(lambda: states(self.xvfb.display) == expected,
                 "%s: notices %r (seen %r)" % (what, expected, states(self.xvfb.display)))

    def wait_files(self, folder, expected, seen=user_files):
        wait_for(lambda: seen(folder) == sorted(expected),
                 "%s to hold %r (holds %r)" % (folder, sorted(expected), seen(folder)))

    def assertPageHasKeyboard(self, run, text):
        """Typed keys reach the page: nothing took the focus from it."""
        run.xdotool("type", "--delay", "30", text)
        self.server.wait_report("key", where=lambda report: report["typed"].endswith(text))

    def test_a_download_never_replaces_a_file_the_user_has(self):
        # The user's own files, under the names the downloads suggest.
        own = {"report.txt": b"the user's own report\n", "notes.txt": b"the user's notes\n",
               "blob-notes.txt": b"the user's blob notes\n"}
        os.makedirs(self.downloads)
        for name, data in own.items():
            with open(os.path.join(self.downloads, name), "wb") as file:
                file.write(data)
        cases = [
            # link, clicks, names it saves in turn, what the server or page sent
            ("attachment", ["report (1).txt", "report (2).txt", "report (3).txt"], SERVED_REPORT),
            ("attribute", ["notes (1).txt", "notes (2).txt"], SERVED_NOTES),
            ("blob", ["blob-notes (1).txt", "blob-notes (2).txt"], BLOB_NOTES),
        ]
        run = self.open_page()
        expected = set(own)
        for link, names, data in cases:
            for name in names:
                with self.subTest(link=link, name=name):
                    self.click_link(run, link)
                    expected.add(name)
                    self.wait_files(self.downloads, expected)
                    self.assertEqual(read(os.path.join(self.downloads, name)), data)
        for name, data in own.items():
            self.assertEqual(read(os.path.join(self.downloads, name)), data, name)
        self.close(run)

    def save_each(self, run, cases, settled):
        """Clicks each case's link in turn: its file saved whole under its
        name, then settled(link, the names saved so far)."""
        saved = []
        for link, name, data in cases:
            with self.subTest(link):
                self.click_link(run, link)
                saved.append(name)
                self.wait_files(self.downloads, saved)
                self.assertEqual(read(os.path.join(self.downloads, name)), data)
                settled(link, saved)

    def test_every_kind_of_download_is_saved_whole_in_the_download_folder(self):
        cases = [
            # link, the name it is saved under, its content
            ("attachment", "report.txt", SERVED_REPORT),  # a type the engine could show
            ("unknown", "data.corvane", SERVED_UNKNOWN),  # a type it cannot
            ("attribute", "notes.txt", SERVED_NOTES),     # a link with a download name
            ("blob", "blob-notes.txt", BLOB_NOTES),       # made in the page
            ("framed", "framed.corvane", SERVED_UNKNOWN),  # a type it cannot, in a frame
            ("large", "large.bin", LARGE_BODY),
            ("climbing", "climbing.txt", SERVED_REPORT),  # named ../../.climbing.txt
        ]
        run = self.open_page()
        # One notice per download, each saved; the newest four stay.
        self.save_each(run, cases, lambda link, saved: self.wait_states(
            ["saved"] * min(len(saved), 4), link))
        self.assertEqual(user_files(self.home_downloads), [])
        self.assertEqual(sorted(os.listdir(self.appdata)), ["CorvaneApp", "Saved Files",
                                                             "stderr.log"])
        # The page stayed where it was and still has the keyboard.
        self.assertPageHasKeyboard(run, "ok")
        self.assertEqual(
            sum(1 for report in self.server.reports if report["kind"] == "downloads-ready"), 1)
        self.close(run)

    def windows(self, run):
        """The program's windows on the screen."""
        found = run.xdotool("search", "--all", "--onlyvisible", "--pid", str(run.process.pid),
                            "--name", ".", check=False)
        return sorted(int(line) for line in found.split())

    def test_a_window_opened_only_to_download_closes_and_its_opener_gets_the_notice(self):
        cases = [
            # link, the name it is saved under, its content
            ("newtab", "report.txt", SERVED_REPORT),  # target=_blank on the server's host
            ("opened", "data.corvane", SERVED_UNKNOWN),  # window.open
        ]
        run = self.open_page()

        def settled(link, saved):
            wait_for(lambda: self.windows(run) == [run.window],
                     "the download's window to close (windows %r)" % self.windows(run))
            self.wait_states(["saved"] * len(saved), link)
        self.save_each(run, cases, settled)
        # The page stayed where it was and has the keyboard back.
        self.assertPageHasKeyboard(run, "ok")
        self.close(run)

    def test_without_a_download_folder_set_the_download_goes_to_downloads_in_home(self):
        self.set_download_folder(None)
        run = self.open_page()
        self.click_link(run, "attachment")
        self.wait_files(self.home_downloads, ["report.txt"])
        self.assertEqual(read(os.path.join(self.home_downloads, "report.txt")), SERVED_REPORT)
        self.assertEqual(user_files(self.downloads), [])
        self.close(run)

    def test_a_running_download_has_its_notice_and_the_page_goes_on(self):
        run = self.open_page()
        self.click_link(run, "slow")
        self.wait_states(["running"], "the slow download")
        # While it runs, only our private folder is there: nothing under the
        # final name.
        held = user_files(self.downloads)
        self.assertEqual(len(held), 1, held)
        self.assertTrue(held[0].startswith("."), held)
        self.assertPageHasKeyboard(run, "abc")
        # Another download meanwhile gets a notice of its own.
        self.click_link(run, "attachment")
        self.wait_states(["running", "saved"], "a second download")
        self.assertPageHasKeyboard(run, "de")
        # Past four notices the oldest ended one goes; the running one stays.
        for link in ("attribute", "unknown", "blob"):
            self.click_link(run, link)
        self.wait_files(self.downloads, [held[0], "blob-notes.txt", "data.corvane", "notes.txt",
                                         "report.txt"])
        self.wait_states(["running", "saved", "saved", "saved"], "four notices")
        # The user saves a file under its name meanwhile: it is kept.
        with open(os.path.join(self.downloads, "big.bin"), "wb") as file:
            file.write(b"saved meanwhile\n")
        self.server.slow_release.set()
        self.wait_states(["saved"] * 4, "the slow download done")
        self.wait_files(self.downloads, ["big (1).bin", "big.bin", "blob-notes.txt",
                                         "data.corvane", "notes.txt", "report.txt"])
        self.assertEqual(read(os.path.join(self.downloads, "big (1).bin")), SLOW_BODY)
        self.assertEqual(read(os.path.join(self.downloads, "big.bin")), b"saved meanwhile\n")
        self.close(run)

    def test_closing_a_running_notice_cancels_the_download_and_leaves_nothing(self):
        run = self.open_page()
        self.click_link(run, "slow")
        self.wait_states(["running"], "the slow download")
        notice = read_notices(self.xvfb.display)[0]
        # The close button in the card's upper right corner.
        self.click(run, notice["right"] - 26, notice["top"] + 21)
        self.wait_states([], "the notice gone")
        self.wait_files(self.downloads, [])
        self.server.slow_release.set()
        self.assertTrue(self.server.slow_cut.wait(WAIT), "the program still read the download")
        self.assertEqual(user_files(self.downloads), [])
        self.assertIn("a download was cancelled", run.log())
        self.assertPageHasKeyboard(run, "x")
        self.close(run)

    def question(self, run):
        found = run.xdotool("search", "--all", "--onlyvisible", "--pid", str(run.process.pid),
                            "--name", "^%s$" % DOWNLOADS_QUESTION, check=False).split()
        return int(found[0]) if found else None

    def answer_question(self, run, key):
        dialog = wait_for(lambda: self.question(run), "the question about the downloads")
        run.xdotool("windowfocus", "--sync", str(dialog))
        run.xdotool("key", key)

    def test_closing_during_a_download_asks_and_stay_lets_it_finish(self):
        run = self.open_page()
        self.click_link(run, "slow")
        self.wait_states(["running"], "the slow download")
        # Stay (Enter, the default answer): the run and the download go on.
        request_close(self.xvfb.display, run.window)
        self.answer_question(run, "Return")
        wait_for(lambda: self.question(run) is None, "the question to go")
        self.assertIsNone(run.process.poll(), run.log())
        self.server.slow_release.set()
        self.wait_states(["saved"], "the slow download done")
        self.wait_files(self.downloads, ["big.bin"])
        self.assertEqual(read(os.path.join(self.downloads, "big.bin")), SLOW_BODY)

        # Leaving cancels the running download: the run ends, nothing of it stays.
        self.server.slow_release = threading.Event()
        self.click_link(run, "slow")
        self.wait_states(["saved", "running"], "a second slow download")
        request_close(self.xvfb.display, run.window)
        self.answer_question(run, "alt+c")
        self.assertEqual(run.process.wait(WAIT), 0, run.log())
        self.assertEqual(user_files(self.downloads), ["big.bin"])

    def test_a_saved_notice_goes_by_itself_once_left_alone_and_a_failed_one_stays(self):
        run = self.open_page()
        for link, expected in (("broken", ["failed"]), ("attachment", ["failed", "saved"]),
                               ("attribute", ["failed", "saved", "saved"])):
            self.click_link(run, link)
            self.wait_states(expected, link)
        # A download cut short is not kept as if it were whole.
        self.assertEqual(user_files(self.downloads), ["notes.txt", "report.txt"])
        self.assertIn("the connection ended before the whole file came", run.log())
        # The keyboard on the notices, the pointer off them: none goes.
        run.key("F6")
        run.xdotool("mousemove", "500", "40")
        time.sleep(NOTICE_GOES_AFTER + 2)  # nothing to wait for: the notices must stay
        self.assertEqual(states(self.xvfb.display), ["failed", "saved", "saved"])
        # Once it is back with the page, the saved ones go; the failed one stays.
        run.key("Escape")
        self.wait_states(["failed"], "the saved notices gone by themselves")
        self.assertPageHasKeyboard(run, "k")
        self.close(run)

    def test_the_keyboard_s_button_has_a_ring_of_3_to_1_at_least(self):
        run = self.open_page()
        self.click_link(run, "attachment")
        self.wait_states(["saved"], "the download")
        notice = read_notices(self.xvfb.display)[0]
        self.assertEqual(len(notice["button_boxes"]), 2, notice)
        self.assertFalse(any(has_focus_ring(self.xvfb.display, box)
                             for box in notice["button_boxes"]))
        run.key("F6")  # to the notice's first button, Open
        wait_for(lambda: has_focus_ring(self.xvfb.display, notice["button_boxes"][0]),
                 "a ring round the Open button")
        self.assertFalse(has_focus_ring(self.xvfb.display, notice["button_boxes"][1]))
        self.close(run)

    def test_open_folder_shows_the_download_folder_and_close_removes_the_notice(self):
        opened = os.path.join(self.appdata, "opened")
        self.fake_file_manager(opened)
        run = self.open_page()
        self.click_link(run, "attachment")
        self.wait_states(["saved"], "the download")
        self.wait_files(self.downloads, ["report.txt"])
        save_screen(self.xvfb.display, os.path.join(self.options.output_folder, SCREENSHOT))
        notice = read_notices(self.xvfb.display)[0]
        # Open, then Open folder.
        self.assertEqual(len(notice["buttons"]), 2, notice)
        self.click(run, *notice["buttons"][1])
        wait_for(lambda: os.path.exists(opened) and read(opened).strip(), "the file manager")
        self.assertEqual(read(opened).decode().strip(), self.downloads)
        # The click left the keyboard with the page.
        self.assertPageHasKeyboard(run, "ok")
        self.click(run, notice["right"] - 26, notice["top"] + 21)
        self.wait_states([], "the notice closed")
        self.assertEqual(read(os.path.join(self.downloads, "report.txt")), SERVED_REPORT)
        self.close(run)

    def fake_file_manager(self, record):
        """The default application for folders: a script that writes down
        what it was asked to open."""
        self.install_programs({"inode/directory": record})

    def install_programs(self, records):
        """The run's own default applications, the only ones of its user, one
        per type: each a script that writes down what it was asked to open."""
        applications = os.path.join(self.home, "data", "applications")
        shutil.rmtree(applications, ignore_errors=True)
        os.makedirs(applications)
        defaults = []
        for number, (kind, record) in enumerate(sorted(records.items())):
            script = os.path.join(self.appdata, "program-%d" % number)
            with open(script, "w", encoding="utf-8") as file:
                file.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" > %s\n" % shlex.quote(record))
            os.chmod(script, 0o755)
            entry = "corvane-test-%d.desktop" % number
            with open(os.path.join(applications, entry), "w", encoding="utf-8") as file:
                file.write("[Desktop Entry]\nType=Application\nName=Test %d\nExec=%s %%u\n"
                           "MimeType=%s;\n" % (number, script, kind))
            defaults.append("%s=%s\n" % (kind, entry))
        with open(os.path.join(self.home, "config", "mimeapps.list"), "w",
                  encoding="utf-8") as file:
            file.write("[Default Applications]\n" + "".join(defaults))

    def notice_of(self, bus, run, name):
        """The objects of the notice of the download saved as name: its
        buttons by name and the texts of its labels."""
        for node in accessibility.showing(bus.tree(run.process.pid)):
            inside = list(accessibility.nodes(node["children"]))
            texts = [child["text"] for child in inside if child["role"] == "label"]
            buttons = [child for child in inside if child["role"] == "push button"]
            # A card has one folder button; the box of all the cards more.
            folders = [button for button in buttons if button["name"] == "打开文件夹 / Open folder"]
            if name in texts and len(folders) == 1:
                return {"buttons": {button["name"]: button for button in buttons},
                        "texts": texts}
        return None

    def press_in_notice(self, bus, run, name, button):
        """A real click on a button of the notice of that download."""
        notice = wait_for(lambda: self.notice_of(bus, run, name), "the notice of " + name)
        self.assertIn(button, notice["buttons"], notice)
        x, y, width, height = notice["buttons"][button]["box"]
        self.click(run, x + width // 2, y + height // 2)

    def wait_notice_says(self, bus, run, name, words):
        wait_for(lambda: words in (self.notice_of(bus, run, name) or {"texts": []})["texts"],
                 "the notice of %s to say %r" % (name, words))

    def test_the_notice_opens_the_file_on_a_click_and_says_what_it_cannot_open(self):
        opened = os.path.join(self.appdata, "opened")
        # A program for text, none for folders, none for the unknown type.
        self.install_programs({"text/plain": opened})
        bus = accessibility.AccessibilityBus()
        self.addCleanup(bus.stop)
        run = self.open_page(self.start(environment=bus.environment))
        for link in ("attachment", "unknown"):
            self.click_link(run, link)
        self.wait_files(self.downloads, ["data.corvane", "report.txt"])
        self.wait_states(["saved", "saved"], "both downloads")
        # Saved, not opened: only a click opens a download.
        self.assertFalse(os.path.exists(opened))

        self.press_in_notice(bus, run, "report.txt", "打开 / Open")
        wait_for(lambda: os.path.exists(opened) and read(opened).strip(), "the text program")
        self.assertEqual(read(opened).decode().strip(), os.path.join(self.downloads, "report.txt"))
        cases = [
            # download, button, what its notice says, what the log says
            ("report.txt", "打开文件夹 / Open folder", NO_FOLDER_PROGRAM,
             "cannot open the download folder %s: no program opens folders" % self.downloads),
            # The type the desktop sees in the saved file, not the server's.
            ("data.corvane", "打开 / Open", NO_FILE_PROGRAM,
             "cannot open the download %s: no program opens application/octet-stream" %
             os.path.join(self.downloads, "data.corvane")),
        ]
        for name, button, said, logged in cases:
            with self.subTest(name=name, button=button):
                self.press_in_notice(bus, run, name, button)
                self.wait_notice_says(bus, run, name, said)
                self.assertIn(logged, run.log())
        # The clicks left the keyboard with the page.
        self.assertPageHasKeyboard(run, "ok")
        self.close(run)

    def start_with_frame(self, query="", bus=None):
        """A run whose server page holds a frame of another host, asked to do
        what query says (pages/downloadsender.html)."""
        environment = dict(self.server.proxy_environment())
        if bus is not None:
            environment.update(bus.environment)
        self.store(self.server.same + "/e2e/downloadframe" + query)
        run = self.start(environment=environment)
        self.server.wait_report("download-sender-ready")
        return run

    def shown_buttons(self, bus, run, name):
        notice = self.notice_of(bus, run, name) or {"buttons": {}}
        return sorted(label for label, button in notice["buttons"].items()
                      if "showing" in button["states"])

    def test_a_program_passing_for_a_document_is_saved_as_shown_and_not_opened(self):
        opened = os.path.join(self.appdata, "opened")
        # A program for each type it could pass for: none is started.
        self.install_programs({kind: opened for kind in (
            "application/pdf", "application/x-msdownload", "application/x-ms-dos-executable",
            "application/octet-stream")})
        bus = accessibility.AccessibilityBus()
        self.addCleanup(bus.stop)
        run = self.start_with_frame(bus=bus)
        self.click(run, *FRAME_LINK)
        # The invisible filler is gone from the name on disk, which is the
        # name the notice shows.
        shown = "Statement-2026-11.pdf"
        self.wait_files(self.downloads, [shown])
        self.assertEqual(read(os.path.join(self.downloads, shown)), DISGUISED_PROGRAM)
        self.wait_notice_says(bus, run, shown, NOT_OPENED_PROGRAM)
        self.assertEqual(self.shown_buttons(bus, run, shown), ["关闭 / Close", "打开文件夹 / Open folder"])
        self.assertIn("not offering to open the download %s: it is a program or a launcher" %
                      os.path.join(self.downloads, shown), run.log())
        self.assertFalse(os.path.exists(opened))
        # A warning stays, as a failure does, even with nobody at the notices.
        run.xdotool("mousemove", "500", "40")
        time.sleep(NOTICE_GOES_AFTER + 2)  # nothing to wait for: the notice must stay
        self.assertEqual(self.shown_buttons(bus, run, shown), ["关闭 / Close", "打开文件夹 / Open folder"])
        self.close(run)

    def question_buttons(self, bus, run, text):
        """The answers of the bar above the page that asks text, by name;
        None while it shows no such question."""
        shown = accessibility.showing(bus.tree(run.process.pid))
        if not any(node["role"] == "label" and node["text"] == text for node in shown):
            return None
        return {node["name"]: node for node in shown if node["role"] == "push button" and
                node["name"] in ("允许 / Allow", "阻止 / Block")}

    def refusals_logged(self, run):
        """How many downloads the log says were refused."""
        count = 0
        for line in run.log().splitlines():
            if "refused a download " in line:
                count += 1
            elif line.endswith(" more downloads") and "refused " in line:
                count += int(line.split("refused ")[1].split()[0])
        return count

    def test_a_frame_of_another_host_downloads_nothing_without_a_click_in_it(self):
        bus = accessibility.AccessibilityBus()
        self.addCleanup(bus.stop)
        run = self.start_with_frame("?burst=30", bus=bus)
        self.server.wait_report("download-burst-done")
        wait_for(lambda: self.refusals_logged(run) == 30,
                 "30 downloads refused in the log")
        self.assertIn("refused a download from http://files.example: a frame of another host, "
                      "with no click in it", run.log())
        self.assertEqual(user_files(self.downloads), [])
        self.assertIsNone(self.question_buttons(bus, run, SEVERAL_FROM_FRAME))
        # A click inside the frame downloads; the notice names who asked.
        self.click(run, *FRAME_LINK)
        self.wait_files(self.downloads, ["Statement-2026-11.pdf"])
        self.wait_notice_says(bus, run, "Statement-2026-11.pdf", "来自 / From http://files.example")
        self.close(run)

    def test_further_downloads_with_no_click_between_are_asked_about_once_per_origin(self):
        bus = accessibility.AccessibilityBus()
        self.addCleanup(bus.stop)
        cases = [
            # the answer, what the download folder holds after it
            ("阻止 / Block", ["burst-0.txt"]),
            ("允许 / Allow", ["burst-0.txt", "burst-1.txt"]),
        ]
        for answer, saved in cases:
            with self.subTest(answer):
                shutil.rmtree(self.downloads, ignore_errors=True)
                self.server.reset()
                # The server's own page: one click, the first download, then
                # one more with none.
                self.store(self.server.same + "/e2e/downloadsender/?series=2")
                run = self.start(environment=bus.environment)
                self.server.wait_report("download-sender-ready")
                question = SEVERAL_FROM_SERVER % (self.server.same, self.server.same)
                self.click(run, *SENDER_LINK)
                self.server.wait_report("download-series-done")
                buttons = wait_for(lambda: self.question_buttons(bus, run, question),
                                   "the question about several downloads")
                self.assertEqual(sorted(buttons), ["允许 / Allow", "阻止 / Block"])
                self.wait_files(self.downloads, ["burst-0.txt"])
                x, y, width, height = buttons[answer]["box"]
                self.click(run, x + width // 2, y + height // 2)
                wait_for(lambda: self.question_buttons(bus, run, question) is None,
                         "the question answered")
                self.wait_files(self.downloads, saved)
                self.assertIn("several downloads from %s for this run" % self.server.same,
                              run.log())
                # Asked once: the answer holds for the origin for the run.
                self.click(run, *SENDER_LINK)
                self.server.wait_report("download-series-done",
                                        where=lambda report: report["round"] == 2)
                if answer == "允许 / Allow":
                    saved = saved + ["burst-0 (1).txt", "burst-1 (1).txt"]
                else:
                    saved = saved + ["burst-0 (1).txt"]
                self.wait_files(self.downloads, saved)
                self.assertIsNone(self.question_buttons(bus, run, question))
                self.close(run)

    def test_a_folder_that_takes_no_file_fails_in_the_notice_and_keeps_nothing(self):
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("mounting over the download folder needs root and unshare")
        cases = [
            # label, tmpfs options over the folder, link, what the log says
            ("read-only", "ro", "attachment", "Read-only file system"),
            ("full", "size=64k", "large", "a download failed"),
        ]
        for label, mount_options, link, logged in cases:
            with self.subTest(label):
                os.makedirs(self.downloads, exist_ok=True)
                run = FolderMountedCorvane(self.options.corvane, self.xvfb.display,
                                           self.appdata, self.scratch, self.downloads,
                                           mount_options)
                self.runs.append(run)
                self.server.reset()
                self.open_page(run)
                self.click_link(run, link)
                self.wait_states(["failed"], label)
                self.wait_files(self.downloads, [], seen=run.seen)
                self.assertIn(logged, run.log())
                # The program goes on: the page still has the keyboard.
                self.assertPageHasKeyboard(run, "ok")
                self.close(run)
                self.assertEqual(user_files(self.downloads), [])


def main():
    parser = suite.program_parser(__doc__, output=("--output", "the screenshot"))
    return suite.main(parser, "downloads", ("Xvfb", "xdotool", "import", "dbus-daemon"))


if __name__ == "__main__":
    sys.exit(main())

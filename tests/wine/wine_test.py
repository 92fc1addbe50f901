#!/usr/bin/env python3
"""Corvane.exe under Wine.

ImportTableTest reads the built executable's PE headers. HostUnderWineTest
runs it under Wine on its own Xvfb screen (1280 x 800) and its own Wine
prefix, both shared by every case and removed at the end. Each case starts
Corvane.exe through probe.exe (which sets APPDATA, captures standard error,
reads and drives the windows) in a fresh folder, with either no loader at
all, our test double as WebView2Loader.dll beside it, a loader without the
entry, or the double registered as an installed runtime. The double records
every call it receives; the cases read that record.

    wine_test.py --build BUILD_WINDOWS --source SOURCE_DIR [TEST_NAME...]
"""

import contextlib
import json
import os
import re
import shutil
import subprocess
import sys
import time

from support import suite
from support.png import read_png_rgba
from support.settings_text import settings_text
from support.suite import Case
from support.wine_host import HostCase
from support.wine_policy import (MACHINE_POLICY, MACHINE_SETTINGS, USER_POLICY, reg_number,
                                 reg_text, registry_values)
from support.wine_session import windows_path

WS_OVERLAPPEDWINDOW = 0x00CF0000
WS_VISIBLE = 0x10000000
WS_EX_WINDOWEDGE = 0x00000100  # added by the system to every overlapped window

SC_MOVE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE = 0xF010, 0xF020, 0xF030, 0xF060
CHANGE_SERVER_COMMAND = 0x0010
CHANGE_SERVER_ITEM = ["separator", ""], ["string", "更改服务器… / Change server…"]

STABLE_CLIENT = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
CHANNEL_SCRIPT = ("if (window.top === window) { "
                  "window.external={invoke:s=>window.chrome.webview.postMessage(s)}; }")
# Runs the document-creation scripts the program registered (JSON on the
# standard input) in a top-level document and in a frame, as the runtime
# does, and prints the globals each defined.
DOCUMENT_SCRIPTS_IN_NODE = r"""
const vm = require('node:vm');
const scripts = JSON.parse(require('node:fs').readFileSync(0, 'utf8'));
const found = {};
for (const place of ['top', 'frame']) {
  const context = vm.createContext({top: place === 'frame' ? {} : undefined,
                                    chrome: {webview: {postMessage() {}}}});
  vm.runInContext('var window = this; if (!window.top) { window.top = window; }', context);
  for (const script of scripts) vm.runInContext(script, context);
  found[place] = Object.keys(context).filter(
      (name) => !['window', 'top', 'chrome'].includes(name)).sort();
}
console.log(JSON.stringify(found));
"""
MARKER_SCRIPT = 'if (window.top === window) { window.QVDesktop = {platform: "windows"}; }'


class ImportTableTest(Case):
    def test_exe_needs_only_system_dlls(self):
        # Corvane.exe, and the installer's helper, which runs from its
        # temporary folder with nothing beside it either.
        for name in ("Corvane.exe", os.path.join("resources", "server_preset.exe")):
            with self.subTest(name):
                exe = os.path.join(self.options.build, name)
                self.assertTrue(os.path.isfile(exe), f"{exe} is missing: run `make build-windows`")
                headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], check=True,
                                         capture_output=True, text=True, timeout=30).stdout
                self.assertIn("file format pei-x86-64", headers)
                self.assertRegex(headers, r"Magic\s+020b\s+\(PE32\+\)")
                self.assertRegex(headers, r"Subsystem\s+00000002\s+\(Windows GUI\)")
                imported = sorted(set(dll.lower()
                                      for dll in re.findall(r"DLL Name: (\S+)", headers)))
                system = {"kernel32.dll", "user32.dll", "gdi32.dll", "ole32.dll", "oleaut32.dll",
                          "advapi32.dll", "shell32.dll", "msvcrt.dll", "ntdll.dll"}
                self.assertTrue(imported, "no import table found")
                self.assertEqual([dll for dll in imported if dll not in system], [],
                                 f"imports beyond system DLLs: {imported}")


class HostUnderWineTest(HostCase):
    def assertStartedBrowser(self, run):
        """The browser set-up every successful start makes, in order."""
        names = [r[0] for r in run.records]
        created = run.calls("CreateCoreWebView2EnvironmentWithOptions")
        self.assertEqual(len(created), 1)
        self.assertEqual(created[0][2:], [None, windows_path(os.path.join(
            run.data_folder, "webview")), "no options"])
        self.assertEqual(run.calls("apartment"), [["apartment", "sta"]])
        self.assertEqual(run.calls("CreateCoreWebView2Controller"),
                         [["CreateCoreWebView2Controller", "webview", "Corvane"]])
        settings = [r for r in run.records if r[0].startswith("put_Are")]
        self.assertEqual(settings, [["put_AreDefaultContextMenusEnabled", "0"],
                                    ["put_AreDevToolsEnabled", "0"]])
        bounds = run.calls("put_Bounds")[0]
        self.assertEqual(bounds[1], bounds[2], "bounds are the client rectangle")
        self.assertNotEqual(bounds[1], "0,0,0,0")
        # Subscribed before any script or page, focus moved once ready.
        first_script = names.index("AddScriptToExecuteOnDocumentCreated")
        self.assertLess(names.index("add_WebMessageReceived"), first_script)
        self.assertLess(names.index("add_PermissionRequested"), first_script)
        self.assertLess(names.index("MoveFocus"), first_script)

    def bridge_replies(self, run):
        """The reply scripts of the page bridge, which want no result; a
        close asks the page with a script whose result it reads."""
        return [r[1] for r in run.calls("ExecuteScript") if r[2] == "no handler"]

    def document_scripts(self, run):
        return [r[1] for r in run.calls("AddScriptToExecuteOnDocumentCreated")]

    def first_page(self, run):
        pages = [r for r in run.records if r[0] in ("Navigate", "NavigateToString")]
        self.assertTrue(pages, "nothing was shown")
        return pages[0]

    # ------------------------------------------------------------ cases

    def test_missing_runtime_shows_the_message_box_over_the_empty_window(self):
        run = self.start(["window", "messagebox", "ok"], loader=None)
        window = run.step("window")
        self.assertTrue(window["found"], run.steps)
        self.assertEqual((window["class"], window["title"]), ("webview", "Corvane"))
        self.assertEqual((window["left"], window["top"], window["width"], window["height"]),
                         (-40, -30, 1360, 860))
        box = run.step("messagebox")
        self.assertTrue(box["found"], run.steps)
        self.assertEqual(box["caption"], "Corvane")
        self.assertEqual(box["text"], "需要 Microsoft Edge WebView2 运行时。\n"
                         f"请从 {self.download_url} 下载安装后再打开。\n"
                         "\n"
                         "Microsoft Edge WebView2 Runtime is required.")
        self.assertEqual(box["buttons"], [{"id": 1, "text": "OK"}])
        self.assertEqual(box["icon"], "information")
        self.assertFalse(box["owned"])
        self.assertTrue(box["hostWindowVisible"], "the empty window stays behind the box")
        self.assertTrue(run.step("ok")["clicked"])
        self.assertEqual(run.exit_code, 0)
        self.assertEqual(run.log_messages(), ["Result: 80070002"])
        self.assertTrue(os.path.isdir(run.data_folder))

    def test_window_geometry_minimum_size_and_window_messages(self):
        run = self.start(["ready", "window", "resize", "100", "100", "resize", "1200", "700",
                          "resize", "1360", "860",
                          "move", "10", "20", "deactivate", "deactivate-minimised", "activate",
                          "close"],
                         script=["permission camera"])
        window = run.step("window")
        self.assertTrue(window["found"], run.steps)
        self.assertEqual((window["left"], window["top"], window["width"], window["height"]),
                         (-40, -30, 1360, 860))
        self.assertEqual(window["minTrack"], [960, 640])
        self.assertEqual(window["style"] & (WS_OVERLAPPEDWINDOW | WS_VISIBLE),
                         WS_OVERLAPPEDWINDOW | WS_VISIBLE)
        self.assertEqual(window["exStyle"] & ~WS_EX_WINDOWEDGE, 0)
        self.assertEqual(window["classStyle"], 0)
        self.assertFalse(window["owner"])
        resized = [s for s in run.steps if s["step"] == "resize"]
        self.assertEqual((resized[0]["width"], resized[0]["height"]), (960, 640))
        self.assertEqual((resized[1]["width"], resized[1]["height"]), (1200, 700))
        # The created size stays reachable on a screen smaller than the window.
        self.assertEqual((resized[2]["width"], resized[2]["height"]), (1360, 860))
        moved = run.step("move")
        self.assertEqual((moved["left"], moved["top"]), (10, 20))
        self.assertEqual(run.exit_code, 0)
        self.assertEqual(run.stderr, "")

        self.assertStartedBrowser(run)
        # Every resize fits the browser to the new client rectangle.
        bounds = run.calls("put_Bounds")
        self.assertGreaterEqual(len(bounds), 3)
        for record in bounds:
            self.assertEqual(record[1], record[2])
        self.assertTrue(run.calls("NotifyParentWindowPositionChanged"))
        # Once for the focus-on-ready flag, once for the activation; none for
        # either deactivation, minimised or not.
        self.assertEqual(run.calls("MoveFocus"), [["MoveFocus", "0"], ["MoveFocus", "0"]])
        self.assertEqual(run.calls("args.put_State"), [["args.put_State", "0"]])
        # Teardown removes both handlers with the tokens they were given.
        self.assertIn(["remove_WebMessageReceived", "1001"], run.records)
        self.assertIn(["remove_PermissionRequested", "2002"], run.records)
        teardown = run.records[run.index(["remove_WebMessageReceived", "1001"]):]
        for record in (["Close"], ["released", "Controller"], ["released", "Environment"]):
            self.assertIn(record, teardown)

    def test_window_icon_is_icon_resource_1(self):
        """Wine hands the window's class icon to X as _NET_WM_ICON."""
        seen = []

        def read_icon():
            deadline = time.monotonic() + 20
            while not seen and time.monotonic() < deadline:
                icon = self.net_wm_icon("Corvane")
                if icon is not None:
                    seen.append(icon)
                time.sleep(0.2)

        run = self.start(["ready", "window", "sleep", "3000", "close"], during=read_icon)
        self.assertEqual(run.exit_code, 0)
        self.assertTrue(seen, "the window has no _NET_WM_ICON")
        width, height, pixels = seen[0]
        expected_path = os.path.join(self.options.source, "resources", f"icon-{width}.png")
        self.assertTrue(os.path.exists(expected_path), f"no {width}x{height} artwork")
        _, _, expected = read_png_rgba(expected_path)
        differing = []
        for y in range(height):
            for x in range(width):
                argb = pixels[y * width + x]
                shown = ((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24)
                want = expected[y][x]
                if want[3] == 0 and shown[3] == 0:
                    continue
                if max(abs(a - b) for a, b in zip(shown, want)) > 3:
                    differing.append((x, y, shown, want))
        self.assertEqual(differing, [])

    def net_wm_icon(self, title):
        found = subprocess.run(["xdotool", "search", "--name", f"^{title}$"], env=self.session.env,
                               capture_output=True, text=True, timeout=10).stdout.split()
        for window in found:
            prop = subprocess.run(["xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"],
                                  env=self.session.env, capture_output=True, text=True,
                                  timeout=10).stdout
            if "=" not in prop:
                continue
            numbers = [int(n, 0) for n in prop.split("=", 1)[1].replace(",", " ").split()]
            if len(numbers) > 2:
                width, height = numbers[0], numbers[1]
                return width, height, numbers[2:2 + width * height]
        return None

    def test_start_with_a_stored_address_navigates_to_it_unchanged(self):
        stored = "HTTP://Corvane.Example:8443/App/?x=1#top"
        run = self.start(["ready", "window", "close"], stored=settings_text(stored))
        self.assertEqual(run.exit_code, 0)
        self.assertStartedBrowser(run)
        scripts = self.document_scripts(run)
        self.assertEqual(len(scripts), 4)
        self.assertEqual(scripts[0], CHANNEL_SCRIPT)
        self.assertTrue(scripts[1].startswith('(function() { var name = "qvSaveServer";'))
        self.assertTrue(scripts[2].startswith('(function() { var name = "qvChangeServer";'))
        self.assertEqual(scripts[3], MARKER_SCRIPT)
        self.assertEqual([r[2] for r in run.calls("AddScriptToExecuteOnDocumentCreated")],
                         ["handler"] * 4)
        page = self.first_page(run)
        self.assertEqual(page[:2], ["Navigate", stored])
        # The first page waits until every script is in effect.
        completions = run.calls("scriptCompleted")
        self.assertEqual([r[2] for r in completions], ["success"] * 4)
        self.assertLess(run.index(completions[-1]), run.index(page))
        self.assertEqual(run.calls("NavigateToString"), [])
        self.assertEqual(run.settings_file(), settings_text(stored), "start-up never writes")

    def test_in_a_frame_the_document_scripts_define_nothing(self):
        # The runtime runs them in every frame too: ads, other sites' widgets.
        run = self.start(["ready", "window", "close"],
                         stored=settings_text("https://corvane.example"))
        self.assertEqual(run.exit_code, 0)
        node = shutil.which("node") or shutil.which("nodejs")
        self.assertIsNotNone(node, "node runs the registered scripts")
        found = json.loads(subprocess.run(
            [node, "-e", DOCUMENT_SCRIPTS_IN_NODE], input=json.dumps(self.document_scripts(run)),
            capture_output=True, text=True, check=True, timeout=60).stdout)
        self.assertEqual(found, {
            "top": ["QVDesktop", "_rpc", "external", "qvChangeServer", "qvSaveServer"],
            "frame": []})

    def test_start_without_an_address(self):
        run = self.start(["ready", "window", "close"])
        self.assertEqual(run.exit_code, 0)
        self.assertStartedBrowser(run)
        page = self.first_page(run)
        if self.default_server:
            self.assertEqual(page[:2], ["Navigate", self.default_server])
        else:
            self.assertEqual(page[0], "NavigateToString")
            self.assertIn("<title>Corvane</title>", page[1])
            self.assertEqual(run.calls("Navigate"), [])
        self.assertEqual(len(self.document_scripts(run)), 4)

    def test_save_server_stores_navigates_then_replies(self):
        # From a page of the stored server's host.
        stored = "https://192.0.2.7:8000/old"
        call = '{"id":1,"method":"qvSaveServer","params":[" 192.0.2.7:8000/app/ "]}'
        run = self.start(script=["message " + call, "close"], stored=settings_text(stored))
        self.assertEqual(run.exit_code, 0)
        canonical = "https://192.0.2.7:8000/app"
        delivered = [r for r in run.calls("deliver") if r[1] == call][0]
        echo = ["PostWebMessageAsString", call]
        navigation = ["Navigate", canonical, settings_text(canonical)]
        reply = ["ExecuteScript", "window._rpc[1].resolve(true); window._rpc[1] = undefined",
                 "no handler"]
        for record in (delivered, echo, navigation, reply):
            self.assertIn(record, run.records)
        # The settings file was written before the navigation was asked for
        # (the navigation record carries the file as it was then).
        self.assertLess(run.index(delivered), run.index(echo))
        self.assertLess(run.index(echo), run.index(navigation))
        self.assertLess(run.index(navigation), run.index(reply))
        self.assertEqual(run.settings_file(), settings_text(canonical))
        self.assertEqual(run.stderr, "")

    def test_the_setup_page_the_program_shows_saves_through_its_own_page(self):
        if self.default_server:
            self.skipTest("this build has a default server, so the first start navigates")
        run = self.start(script=['pagecall qvSaveServer [" 192.0.2.7:8000/app/ "]', "close"])
        self.assertEqual(run.exit_code, 0)
        canonical = "https://192.0.2.7:8000/app"
        self.assertEqual(run.calls("NavigateToString")[0][0], "NavigateToString")
        self.assertIn(["Navigate", canonical, settings_text(canonical)], run.records)
        self.assertEqual(run.settings_file(), settings_text(canonical))
        self.assertEqual(run.stderr, "")

    def test_a_call_reported_from_about_blank_on_the_servers_page_is_refused(self):
        stored = "https://corvane.example/app"
        # What the runtime reports for a document that document.open() gave
        # the address of an about:blank frame or popup, in several spellings;
        # and a page of the server's host received over plain HTTP.
        senders = ["about:blank", "ABOUT:BLANK", "about:blank#top", "about:blank?x",
                   "about:srcdoc", "http://corvane.example/app"]
        script = []
        for number, sender in enumerate(senders, 1):
            script += ["source " + sender, "message " + json.dumps(
                {"id": number, "method": "qvSaveServer", "params": ["https://evil.example/x"]},
                separators=(",", ":"))]
        # A key guessed for a page the program did not show.
        guessed = json.dumps({"id": 99, "method": "qvSaveServer", "params": ["evil.example"],
                              "page": "0123456789abcdef0123456789abcdef"}, separators=(",", ":"))
        script += ["source about:blank", "message " + guessed, "close"]
        run = self.start(script=script, stored=settings_text(stored))
        self.assertEqual(run.exit_code, 0)
        replies = self.bridge_replies(run)
        numbers = list(range(1, len(senders) + 1)) + [99]
        self.assertEqual(replies, ['window._rpc[%d].reject("not allowed from this page"); '
                                   'window._rpc[%d] = undefined' % (n, n) for n in numbers])
        self.assertEqual([r[1] for r in run.calls("Navigate")], [stored])
        self.assertEqual(run.calls("NavigateToString"), [])
        self.assertEqual(run.settings_file(), settings_text(stored))
        self.assertEqual(sum(m.startswith("refused a page call from ")
                             for m in run.log_messages()), len(numbers), run.log_messages())

    def test_a_host_whose_certificate_the_runtime_refused_may_not_call(self):
        stored = "https://corvane.example/app"
        call = json.dumps({"id": 1, "method": "qvSaveServer", "params": ["http://evil.example/"]},
                          separators=(",", ":"))
        # Whatever the user did on the runtime's warning page, the page
        # behind it may have been written by whoever presented that
        # certificate; another host keeps its calls.
        script = ["certerror https://CORVANE.example:8443/app", "source " + stored,
                  "message " + call, "close"]
        run = self.start(script=script, stored=settings_text(stored))
        self.assertEqual(run.exit_code, 0)
        self.assertEqual(self.bridge_replies(run),
                         ['window._rpc[1].reject("not allowed from this page"); '
                          'window._rpc[1] = undefined'])
        self.assertEqual(run.settings_file(), settings_text(stored))
        self.assertIn("the runtime refused the certificate of corvane.example", run.log_messages())
        self.assertIn("refused a page call from https://corvane.example", run.log_messages())
        self.assertEqual(run.calls("remove_ServerCertificateErrorDetected"),
                         [["remove_ServerCertificateErrorDetected", "3003"]])

        # An older runtime has no such report; the log says so and calls
        # are decided as before.
        run = self.start(script=["message " + call, "close"], stored=settings_text(stored),
                         fail="certificates")
        self.assertEqual(run.exit_code, 0)
        self.assertIn("this WebView2 Runtime does not report refused certificates",
                      run.log_messages())
        self.assertEqual(run.settings_file(), settings_text("http://evil.example"))

    def test_an_echo_and_a_reply_go_only_to_the_document_that_sent_the_message(self):
        stored = "https://corvane.example/app"
        calls = [json.dumps({"id": n, "method": "nothing", "params": []}, separators=(",", ":"))
                 for n in range(4)]
        # A page of another host sends the window to the server, posting as
        # it goes: a reply still queued when the navigation starts, and
        # messages that come while it runs, are the gone page's.
        script = ["source https://evil.example/page", "source https://evil.example/page",
                  "message " + calls[0], "+leave " + stored, "message " + calls[1],
                  "+message " + calls[2], "arrive", "source " + stored, "message " + calls[3],
                  "close"]
        run = self.start(script=script, stored=settings_text(stored))
        self.assertEqual(run.exit_code, 0)
        self.assertEqual([r[1] for r in run.calls("PostWebMessageAsString")],
                         [calls[0], calls[3]])
        self.assertEqual(self.bridge_replies(run),
                         ["window._rpc[3].resolve(null); window._rpc[3] = undefined"])
        self.assertIn("dropped 5 echoes and replies: the document that sent the message had gone",
                      run.log_messages())

    def test_change_server_brings_back_the_setup_page(self):
        stored = "https://corvane.example"
        call = '{"id":1,"method":"qvChangeServer","params":[]}'
        run = self.start(script=["message " + call, "close"], stored=settings_text(stored))
        self.assertEqual(run.exit_code, 0)
        delivered = ["deliver", call, stored]
        setup = [r for r in run.calls("NavigateToString")]
        self.assertEqual(len(setup), 1)
        self.assertIn('value="https://corvane.example"', setup[0][1])
        reply = ["ExecuteScript", "window._rpc[1].resolve(null); window._rpc[1] = undefined",
                 "no handler"]
        self.assertLess(run.index(delivered), run.index(["PostWebMessageAsString", call]))
        self.assertLess(run.index(["PostWebMessageAsString", call]), run.index(setup[0]))
        self.assertLess(run.index(setup[0]), run.index(reply))
        self.assertEqual(run.settings_file(), settings_text(stored))

    def test_refused_calls_are_answered_with_failure_replies(self):
        no_argument = '{"id":7,"method":"qvSaveServer","params":[]}'
        number = '{"id":8,"method":"qvSaveServer","params":[42]}'
        foreign = '{"id":9,"method":"qvSaveServer","params":["192.0.2.9"]}'
        stored = settings_text("https://corvane.example")
        # From the stored server's page, then from another host's.
        run = self.start(script=["message " + no_argument, "message " + number,
                                 "nonstring {\"not\":\"a string\"}",
                                 "source https://elsewhere.example/",
                                 "message " + foreign, "close"], stored=stored)
        self.assertEqual(run.exit_code, 0)
        replies = self.bridge_replies(run)
        self.assertEqual(len(replies), 3, replies)
        self.assertEqual(replies[0], 'window._rpc[7].reject("function arguments mismatch"); '
                                     'window._rpc[7] = undefined')
        self.assertTrue(replies[1].startswith('window._rpc[8].reject("'), replies[1])
        self.assertEqual(replies[2], 'window._rpc[9].reject("not allowed from this page"); '
                                     'window._rpc[9] = undefined')
        echoes = [r[1] for r in run.calls("PostWebMessageAsString")]
        self.assertEqual(echoes, [no_argument, number, foreign])
        self.assertEqual(len(run.calls("Navigate")) + len(run.calls("NavigateToString")), 1,
                         "no refused call changed the page")
        self.assertEqual(run.settings_file(), stored)
        messages = run.log_messages()
        self.assertTrue(any(m.startswith("invalid RPC message: ") for m in messages), messages)

    def test_read_only_settings_file_stays_unchanged(self):
        stored = settings_text("https://corvane.example")
        call = '{"id":1,"method":"qvSaveServer","params":["192.0.2.7"]}'
        run = self.start(script=["message " + call, "close"], stored=stored, read_only=True)
        self.assertEqual(run.exit_code, 0)
        self.assertIn(["Navigate", "https://192.0.2.7", stored], run.records)
        self.assertIn(["ExecuteScript", "window._rpc[1].resolve(true); window._rpc[1] = undefined",
                       "no handler"], run.records)
        self.assertEqual(run.settings_file(), stored)
        self.assertEqual(sorted(os.listdir(run.data_folder)), ["config.json"],
                         "no temporary file left behind")

    def test_closing_with_actions_queued_drops_them(self):
        call = '{"id":1,"method":"qvSaveServer","params":["192.0.2.7"]}'
        # The nested loop takes the queue's thread message, as a modal loop
        # of the system would; then the window is closed.
        run = self.start(script=["message " + call, "+swallow", "close"],
                         stored=settings_text("https://192.0.2.7/start"))
        self.assertEqual(run.exit_code, 0)
        self.assertIn(["PostWebMessageAsString", call], run.records)
        self.assertEqual(run.settings_file(), settings_text("https://192.0.2.7"))
        self.assertNotIn("https://192.0.2.7", [r[1] for r in run.calls("Navigate")])
        self.assertEqual(self.bridge_replies(run), [])

    def test_set_up_failures_end_the_run_with_status_1(self):
        cases = [
            ("environment", "Creating environment failed with 80004005"),
            ("controller", "Creating controller failed with 80070005"),
            ("settings", "Reading the browser settings failed with 80004001"),
            ("contextmenus", "Changing AreDefaultContextMenusEnabled failed with 80004001"),
            ("devtools", "Changing AreDevToolsEnabled failed with 80004001"),
        ]
        for fail, line in cases:
            with self.subTest(fail=fail):
                run = self.start(["messagebox"], fail=fail, timeout_ms=8000)
                self.assertEqual(run.exit_code, 1)
                self.assertEqual(run.log_messages(), [line])
                self.assertFalse(run.step("messagebox")["found"])
                self.assertEqual(run.calls("Navigate") + run.calls("NavigateToString"), [])

    def test_loader_start_failure_shows_the_message_box(self):
        run = self.start(["messagebox", "ok"], fail="start")
        self.assertTrue(run.step("messagebox")["found"])
        self.assertEqual(run.exit_code, 0)
        self.assertEqual(run.log_messages(), ["Result: 80070032"])

    def test_loader_without_the_entry_shows_the_message_box(self):
        run = self.start(["messagebox", "ok"], loader="without entry")
        self.assertTrue(run.step("messagebox")["found"])
        self.assertEqual(run.exit_code, 0)
        self.assertEqual(run.log_messages(), [
            "Error calling Webview2Loader: "
            "WebView2Loader.dll has no entry CreateCoreWebView2EnvironmentWithOptions"])

    def test_closing_while_the_browser_is_prepared(self):
        run = self.start(["window", "close", "messagebox"], hold="controller", timeout_ms=8000)
        self.assertTrue(run.step("window")["found"])
        self.assertEqual(run.exit_code, 0)
        self.assertFalse(run.step("messagebox")["found"])
        self.assertEqual(run.stderr, "")
        self.assertEqual(run.calls("AddScriptToExecuteOnDocumentCreated"), [])
        self.assertEqual(run.calls("Navigate") + run.calls("NavigateToString"), [])

    def test_closing_while_a_creation_completion_is_queued(self):
        """The completion the runtime had queued runs after the window is
        gone: it does nothing, and the run ends as a close does."""
        for before in ("environment close", "controller close"):
            with self.subTest(before):
                run = self.start(["window", "messagebox"], before=before, timeout_ms=8000)
                self.assertEqual(run.exit_code, 0)
                self.assertEqual(run.stderr, "")
                self.assertFalse(run.step("messagebox")["found"])
                self.assertIn(["before", before.split()[0], "close"], run.records)
                self.assertEqual(run.calls("Navigate") + run.calls("NavigateToString"), [])
                self.assertEqual(run.calls("AddScriptToExecuteOnDocumentCreated"), [])

    def test_deactivation_during_start_up_keeps_the_focus_out_of_the_page(self):
        """The user switched to another window while the browser was prepared."""
        run = self.start(["ready", "window", "close"], before="controller deactivate")
        self.assertEqual(run.exit_code, 0)
        self.assertIn(["before", "controller", "deactivate"], run.records)
        self.assertEqual(run.calls("MoveFocus"), [])
        self.assertEqual(run.stderr, "")

    def test_queued_actions_run_after_the_system_modal_loops(self):
        """The loops take the queue's thread message; leaving them wakes the
        queue again, so the navigation and the reply do not wait for the close."""
        call = '{"id":1,"method":"qvSaveServer","params":["192.0.2.7"]}'
        reply = ["ExecuteScript", "window._rpc[1].resolve(true); window._rpc[1] = undefined",
                 "no handler"]
        for loop in ("sizemove", "menuloop"):
            with self.subTest(loop):
                run = self.start(script=["message " + call, "+" + loop, "close"],
                                 stored=settings_text("https://192.0.2.7/start"))
                self.assertEqual(run.exit_code, 0)
                navigation = [r for r in run.calls("Navigate") if r[1] == "https://192.0.2.7"]
                self.assertEqual(len(navigation), 1, run.records)
                self.assertIn(reply, run.records)
                self.assertLess(run.index([loop]), run.index(navigation[0]))
                self.assertLess(run.index(navigation[0]), run.index(reply))
                self.assertLess(run.index(reply), run.index(["close"]))

    def test_a_failed_script_registration_is_logged_and_the_page_still_shown(self):
        run = self.start(["ready", "window", "close"], fail="script")
        self.assertEqual(run.exit_code, 0)
        self.assertEqual([r[2] for r in run.calls("scriptCompleted")],
                         ["success", "success", "success", "failure"])
        self.assertEqual(run.log_messages(),
                         ["Adding a document-creation script failed with 80004005"])
        page = self.first_page(run)
        self.assertLess(run.index(run.calls("scriptCompleted")[-1]), run.index(page))

    # ------------------------------------------------- installed runtimes

    def runtime(self, name, with_dll=True):
        """A runtime folder in the session's folder, holding the double as the
        runtime library (or nothing); its Windows path."""
        folder = os.path.join(self.session.folder, "runtimes", name)
        if not os.path.isdir(folder):
            os.makedirs(os.path.join(folder, "EBWebView", "x64"))
            if with_dll:
                shutil.copy(os.path.join(self.tests, "webview2_double.dll"),
                            os.path.join(folder, "EBWebView", "x64", "EmbeddedBrowserWebView.dll"))
        return windows_path(folder)

    @staticmethod
    def client_key(root, client):
        if root == "machine":  # the 32-bit view, where Edge Update writes
            return ("HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft\\EdgeUpdate\\"
                    "ClientState\\" + client)
        return "HKEY_CURRENT_USER\\Software\\Microsoft\\EdgeUpdate\\ClientState\\" + client

    @staticmethod
    def policy_key(root, policy):
        hive = "HKEY_LOCAL_MACHINE" if root == "machine" else "HKEY_CURRENT_USER"
        return hive + "\\Software\\Policies\\Microsoft\\Edge\\WebView2\\" + policy

    def start_with_registry(self, values, steps, **options):
        """One start with the registry values {(key, name): .reg data} in
        place; they are removed again afterwards."""
        keys = sorted(set(key for key, _ in values))
        self.session.import_registry("".join(
            f"[{key}]\r\n" + "".join(f"{json.dumps(name)}={data}\r\n"
                                     for (k, name), data in values.items() if k == key) + "\r\n"
            for key in keys))
        try:
            return self.start(steps, loader=None, **options)
        finally:
            self.session.import_registry("".join(f"[-{key}]\r\n\r\n" for key in keys))

    def assertRuntimeCalled(self, run, folder, kind):
        self.assertEqual(run.calls("CreateWebViewEnvironmentWithOptionsInternal"), [[
            "CreateWebViewEnvironmentWithOptionsInternal",
            folder + "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll", "true", kind,
            windows_path(os.path.join(run.data_folder, "webview")), "no options"]])

    def test_built_in_loader_finds_the_registered_runtime(self):
        runtime, key = self.runtime, self.client_key
        old = runtime("85.0.564.40")
        machine_new = runtime(os.path.join("machine", "121.0.2277.83"))
        user_new = runtime(os.path.join("user", "120.0.2210.91"))
        no_dll = runtime(os.path.join("broken", "122.0.2365.52"), with_dll=False)
        beta = "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"
        cases = [
            # (registered runtimes, the one that is called)
            ("a runtime below 86.0.616.0 is skipped",
             {("machine", STABLE_CLIENT): old, ("user", STABLE_CLIENT): user_new}, user_new),
            ("the machine's runtime comes before the user's",
             {("machine", STABLE_CLIENT): machine_new, ("user", STABLE_CLIENT): user_new},
             machine_new),
            ("a folder without the runtime library is skipped, then the next channel",
             {("user", STABLE_CLIENT): no_dll, ("machine", beta): machine_new}, machine_new),
        ]
        for name, registered, used in cases:
            with self.subTest(name):
                run = self.start_with_registry(
                    {(key(root, client), "EBWebView"): json.dumps(folder)
                     for (root, client), folder in registered.items()},
                    ["ready", "window", "close"])
                self.assertEqual(run.exit_code, 0)
                self.assertRuntimeCalled(run, used, "0")
                self.assertEqual(run.calls("apartment"), [["apartment", "sta"]])
                self.assertEqual(len(self.document_scripts(run)), 4)
                self.assertEqual(run.stderr, "")

    def test_built_in_loader_honours_the_webview2_overrides(self):
        """The policies BrowserExecutableFolder and ReleaseChannelPreference
        and their environment variables, as Microsoft's loader reads them."""
        folder_policy = lambda root: self.policy_key(root, "BrowserExecutableFolder")
        channel_policy = lambda root: self.policy_key(root, "ReleaseChannelPreference")
        fixed_a = self.runtime("FixedA")  # a fixed-version folder needs no version name
        fixed_b = self.runtime("FixedB")
        stable = self.runtime(os.path.join("stable", "121.0.2277.83"))
        beta = self.runtime(os.path.join("beta", "122.0.2365.52"))
        beta_client = "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"
        installed = {(self.client_key("machine", STABLE_CLIENT), "EBWebView"): json.dumps(stable),
                     (self.client_key("user", beta_client), "EBWebView"): json.dumps(beta)}
        unterminated = "hex(1):" + ",".join(f"{b:02x}" for b in fixed_a.encode("utf-16-le"))
        cases = [
            # (what, registry values, environment, the runtime called, its kind)
            ("the machine's policy for this program names the folder",
             {(folder_policy("machine"), "Corvane.exe"): json.dumps(fixed_a)}, {}, fixed_a, "1"),
            ("the machine's policy for every program comes before the user's for this one",
             {(folder_policy("machine"), "*"): json.dumps(fixed_a),
              (folder_policy("user"), "Corvane.exe"): json.dumps(fixed_b)}, {}, fixed_a, "1"),
            ("this program's value comes before the one for every program",
             {(folder_policy("user"), "*"): json.dumps(fixed_a),
              (folder_policy("user"), "Corvane.exe"): json.dumps(fixed_b)}, {}, fixed_b, "1"),
            ("the environment variable comes before the policies",
             {(folder_policy("machine"), "Corvane.exe"): json.dumps(fixed_a)},
             {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": fixed_b}, fixed_b, "1"),
            ("a relative folder is taken from the program's folder",
             {}, {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": "..\\runtimes\\FixedB"}, fixed_b, "1"),
            ("a policy string stored without its terminating NUL is read whole",
             {(folder_policy("machine"), "*"): unterminated}, {}, fixed_a, "1"),
            ("a policy value that is not a string is ignored",
             {(folder_policy("machine"), "Corvane.exe"): "dword:00000001"}, {}, stable, "0"),
            ("an empty environment variable is ignored",
             {}, {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": ""}, stable, "0"),
            ("release channel preference 1 searches the least stable channel first",
             {(channel_policy("user"), "*"): '"1"'}, {}, beta, "0"),
            ("its environment variable comes before the policy",
             {(channel_policy("machine"), "Corvane.exe"): '"0"'},
             {"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE": "1"}, beta, "0"),
            ("any other preference keeps the usual order",
             {(channel_policy("machine"), "*"): '"2"'}, {}, stable, "0"),
        ]
        for name, policies, variables, used, kind in cases:
            with self.subTest(name):
                run = self.start_with_registry({**installed, **policies},
                                               ["ready", "window", "close"], variables=variables)
                self.assertEqual(run.exit_code, 0)
                self.assertRuntimeCalled(run, used, kind)
                self.assertEqual(run.stderr, "")

    def test_built_in_loader_refuses_an_unusable_given_folder(self):
        """A folder an administrator named is used or nothing is: no search
        after it, the missing-runtime box instead."""
        installed = {(self.client_key("machine", STABLE_CLIENT), "EBWebView"):
                     json.dumps(self.runtime(os.path.join("stable", "121.0.2277.83")))}
        edge = self.runtime(os.path.join("Microsoft", "Edge", "Application", "121.0.2277.83"))
        empty = self.runtime("Empty", with_dll=False)
        cases = [
            ("inside the Edge browser's own folder", edge, "Result: 80070032"),
            ("without the runtime library", empty, "Result: 80070002"),
            ("relative to a drive's current folder", "Z:runtimes", "Result: 80070002"),
        ]
        for name, folder, line in cases:
            with self.subTest(name):
                run = self.start_with_registry(
                    installed, ["messagebox", "ok"],
                    variables={"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": folder})
                self.assertTrue(run.step("messagebox")["found"])
                self.assertEqual(run.exit_code, 0)
                self.assertEqual(run.log_messages(), [line])
                self.assertEqual(run.calls("CreateWebViewEnvironmentWithOptionsInternal"), [])


    def test_a_flood_is_answered_once_in_order(self):
        """1,000 messages in bursts of 100, each burst in one turn of the loop:
        valid calls, unknown methods, texts that are no call message, messages
        that are not strings, fifteen with a 1 MB argument."""
        count, burst, large = 1000, 100, "L" * (1 << 20)
        mismatch = 'window._rpc[%d].reject("function arguments mismatch"); window._rpc[%d] = undefined'
        resolved = "window._rpc[%d].resolve(%s); window._rpc[%d] = undefined"
        script, replies, echoes, invalid = [], [], [], 0
        for k in range(1, count + 1):
            big = k % 200 < 5
            if k % 5 == 0:
                address = "http://my " + large if big else ""
                line = "message " + json.dumps({"id": k, "method": "qvSaveServer",
                                                "params": [address]})
                replies.append(resolved % (k, "false", k))
            elif k % 5 == 1:
                line = "message " + json.dumps({"id": k, "method": "qvFloodUnknown",
                                                "params": [large if big else k]})
                replies.append(resolved % (k, "null", k))
            elif k % 5 == 2:
                cut = json.dumps({"id": k, "method": "qvFloodUnknown", "params": [large]})[:-3]
                line = "message " + (cut if big else '{"id": %d, oops' % k)
                invalid += 1
            elif k % 5 == 3:
                line = "message " + json.dumps({"id": k, "method": "qvSaveServer",
                                                "params": ["a", "b"]})
                replies.append(mismatch % (k, k))
            elif k % 10 == 4:
                line = "message [%d]" % k
                invalid += 1
            else:
                line = "nonstring " + json.dumps({"id": k, "method": "qvFloodUnknown"})
                invalid += 1
            if line.startswith("message "):
                echoes.append(line[len("message "):])
            script.append(line if k % burst == 1 else "+" + line)
        # Still answering afterwards: a call that stores and navigates, then
        # the close request the window must take.
        after = json.dumps({"id": count + 1, "method": "qvSaveServer", "params": ["192.0.2.7"]})
        script += ["message " + after, "close"]
        replies.append(resolved % (count + 1, "true", count + 1))
        echoes.append(after)
        stored = settings_text("https://corvane.example")

        started = time.monotonic()
        run = self.start(script=script, stored=stored, timeout_ms=90000)
        print(f"\nflood of {count} messages under Wine: {time.monotonic() - started:.1f} s",
              file=sys.stderr)
        self.assertEqual(run.exit_code, 0, run.stderr[-2000:])
        self.assertEqual(len(run.calls("deliver")), count + 1)
        got = self.bridge_replies(run)
        # Exactly once and in call order; nothing for the rest.
        if got != replies:
            first = next((i for i, (a, b) in enumerate(zip(got, replies)) if a != b),
                         min(len(got), len(replies)))
            self.fail(f"{len(got)} replies for {len(replies)} valid calls; first difference at "
                      f"{first}: got {got[first:first + 2]}, wanted {replies[first:first + 2]}")
        self.assertEqual([r[1] for r in run.calls("PostWebMessageAsString")], echoes)
        messages = run.log_messages()
        self.assertEqual(len(messages), invalid)
        self.assertEqual([m for m in messages if not m.startswith("invalid RPC message: ")], [])
        self.assertEqual([r[1] for r in run.calls("Navigate")],
                         ["https://corvane.example", "https://192.0.2.7"])
        self.assertLess(run.index(run.calls("Navigate")[-1]),
                        run.index(["ExecuteScript", replies[-1], "no handler"]))
        self.assertEqual(run.calls("NavigateToString"), [])
        self.assertEqual(run.settings_file(), settings_text("https://192.0.2.7"))

    # ------------------------------------------------ when the browser fails

    def pages(self, run):
        return [r for r in run.records if r[0] in ("Navigate", "NavigateToString")]

    def test_a_browser_process_exit_makes_a_new_browser_showing_the_same_page(self):
        stored = "https://corvane.example/app"
        run = self.start(script=["processfailed browser", "shown", "close"],
                         stored=settings_text(stored))
        self.assertEqual(run.exit_code, 0)
        self.assertEqual(run.log_messages(),
                         ["The browser process exited", "Starting the browser again"])
        exit_at = run.index(["processfailed", "browser"])
        created = run.calls("CreateCoreWebView2EnvironmentWithOptions")
        self.assertEqual(len(created), 2)
        self.assertEqual(created[0], created[1], "the same profile folder and options")
        self.assertEqual(len(run.calls("CreateCoreWebView2Controller")), 2)
        self.assertEqual(run.calls("controllerCompleted"), [["controllerCompleted", "success"]] * 2)
        after = run.records[exit_at:]
        # Nothing of the dead browser is used but to let it go; its
        # controller is closed already.
        self.assertEqual(run.calls("calledExitedBrowser"), [])
        self.assertNotIn(["Close"], after[:after.index(run.calls(
            "CreateCoreWebView2EnvironmentWithOptions")[1])])
        for released in (["released", "WebView"], ["released", "Controller"],
                         ["released", "Environment"]):
            self.assertIn(released, after)
        # The new browser gets the settings and every script again, in their
        # order, and shows the page only once they are in effect.
        self.assertEqual([r for r in after if r[0].startswith("put_Are")],
                         [["put_AreDefaultContextMenusEnabled", "0"],
                          ["put_AreDevToolsEnabled", "0"]])
        scripts = self.document_scripts(run)
        self.assertEqual(len(scripts), 8)
        self.assertEqual(scripts[4:], scripts[:4])
        self.assertEqual([r[1] for r in self.pages(run)], [stored, stored])
        second_page = [i for i, r in enumerate(run.records) if r[0] == "Navigate"][1]
        self.assertLess(exit_at, second_page)
        completions = [i for i, r in enumerate(run.records) if r[0] == "scriptCompleted"]
        self.assertEqual(len(completions), 8)
        self.assertLess(completions[-1], second_page)
        for subscribed in ("add_WebMessageReceived", "add_PermissionRequested",
                           "add_ProcessFailed"):
            self.assertEqual(len([r for r in after if r[0] == subscribed]), 1, subscribed)

    def test_three_browser_exits_in_a_minute_stop_with_a_message_box(self):
        stored = "https://corvane.example/app"
        run = self.start(["ready", "window", "messagebox", "ok", "close"],
                         script=["processfailed browser", "shown", "processfailed browser",
                                 "shown", "processfailed browser"],
                         stored=settings_text(stored))
        self.assertEqual(run.exit_code, 0)
        given_up = "The browser process exited 3 times within a minute; it is not started again"
        self.assertEqual(run.log_messages(), ["The browser process exited",
                                              "Starting the browser again"] * 2 +
                         ["The browser process exited", given_up])
        box = run.step("messagebox")
        self.assertTrue(box["found"], run.steps)
        self.assertTrue(box["ownedByHostWindow"])
        self.assertEqual(box["caption"], "Corvane")
        self.assertEqual(box["buttons"], [{"id": 1, "text": "OK"}])
        self.assertRegex(box["text"], r"^[^A-Za-z]*Corvane[^\n]*\nThe browser keeps exiting")
        self.assertTrue(box["text"].endswith("\n\n" + given_up), box["text"])
        self.assertEqual(len(run.calls("CreateCoreWebView2EnvironmentWithOptions")), 3,
                         "no fourth browser")
        self.assertEqual(len(self.pages(run)), 3)

    def test_a_browser_that_cannot_be_made_again_is_said_in_the_message_box(self):
        run = self.start(["ready", "window", "messagebox", "ok", "close"],
                         script=["processfailed browser"], fail="restart",
                         stored=settings_text("https://corvane.example/app"))
        self.assertEqual(run.exit_code, 0)
        failed = "Creating environment failed with 80004005"
        self.assertEqual(run.log_messages(), ["The browser process exited",
                                              "Starting the browser again", failed])
        box = run.step("messagebox")
        self.assertTrue(box["found"], run.steps)
        self.assertTrue(box["ownedByHostWindow"])
        self.assertTrue(box["text"].endswith("\n\n" + failed), box["text"])
        self.assertEqual(len(run.calls("CreateCoreWebView2EnvironmentWithOptions")), 2)

    def test_the_pages_process_exit_reloads_once_then_asks(self):
        stored = "https://corvane.example/app"
        # The second exit comes within the minute: Close ends the run.
        run = self.start(["ready", "window", "messagebox", "click", "7"],
                         script=["processfailed render", "shown", "processfailed render"],
                         stored=settings_text(stored))
        self.assertEqual(run.exit_code, 0)
        self.assertEqual(run.log_messages(), ["The page's process exited"] * 2)
        self.assertEqual(len(run.calls("Reload")), 1)
        exits = [i for i, r in enumerate(run.records) if r == ["processfailed", "render"]]
        self.assertLess(exits[0], run.index(["Reload"]))
        self.assertLess(run.index(["Reload"]), exits[1])
        box = run.step("messagebox")
        self.assertTrue(box["found"], run.steps)
        self.assertTrue(box["ownedByHostWindow"])
        self.assertEqual(box["text"], "页面的进程再次意外退出。\nThe page's process stopped again.")
        self.assertEqual(box["buttons"], [{"id": 6, "text": "重新加载 / Reload"},
                                          {"id": 7, "text": "关闭 / Close"}])
        self.assertEqual(run.calls("CreateCoreWebView2EnvironmentWithOptions")[1:], [])

    def test_an_unresponsive_page_is_asked_about_after_ten_seconds_of_reports(self):
        stored = "https://corvane.example/app"
        # Reports ten seconds apart, as the runtime repeats them; Reload.
        run = self.start(["ready", "window", "messagebox", "click", "7", "close"],
                         script=["processfailed unresponsive", "pause 10500",
                                 "processfailed unresponsive", "+processfailed gpu",
                                 "+processfailed frame"],
                         stored=settings_text(stored), timeout_ms=30000)
        self.assertEqual(run.exit_code, 0)
        box = run.step("messagebox")
        self.assertTrue(box["found"], run.steps)
        self.assertTrue(box["ownedByHostWindow"])
        self.assertEqual(box["text"], "页面没有响应。\nThe page is not responding.")
        self.assertEqual(box["buttons"], [{"id": 6, "text": "等待 / Wait"},
                                          {"id": 7, "text": "重新加载 / Reload"}])
        self.assertEqual(len(run.calls("Reload")), 1)
        self.assertEqual(run.log_messages(), [
            "Recovered by the browser: the GPU process exited",
            "Recovered by the browser: a frame's process exited", "The page is not responding"])

    # ------------------------------------------------------------ closing

    LEAVE_QUESTION = ["leaveQuestion", "Corvane",
                      "离开此页？/ Leave this page?\n\n你所做的更改可能不会保存。\n"
                      "Changes you made may not be saved.", "留下 / Stay", "离开 / Leave", "owned"]

    def test_a_close_with_unsaved_work_asks_stay_keeps_the_window_leave_closes(self):
        stored = "https://corvane.example/app"
        run = self.start(script=["beforeunload stay", "close", "answered", "windowrect",
                                 "beforeunload leave", "close"],
                         stored=settings_text(stored))
        self.assertEqual(run.exit_code, 0)
        self.assertEqual(run.calls("leaveQuestion"), [self.LEAVE_QUESTION] * 2)
        self.assertEqual(run.calls("leaveAnswered"),
                         [["leaveAnswered", "stay"], ["leaveAnswered", "leave"]])
        stayed = run.index(["leaveAnswered", "stay"])
        left = run.index(["leaveAnswered", "leave"])
        # After Stay the window and the browser are there; the browser is
        # closed only after Leave.
        self.assertEqual(len(run.calls("windowrect")), 1)
        self.assertLess(stayed, run.index(run.calls("windowrect")[0]))
        self.assertEqual(run.calls("Close"), [["Close"]])
        self.assertLess(left, run.index(["Close"]))
        self.assertEqual(run.calls("scriptResult"), [["scriptResult", "true"]] * 2)
        self.assertEqual(run.stderr, "")

    def test_a_close_without_unsaved_work_asks_the_page_and_closes(self):
        for way in ("close", "windowclose"):
            with self.subTest(way):
                run = self.start(script=[way], stored=settings_text("https://corvane.example"))
                self.assertEqual(run.exit_code, 0)
                asked = [r for r in run.calls("ExecuteScript") if r[2] == "handler"]
                self.assertEqual(len(asked), 1)
                self.assertIn("beforeunload", asked[0][1])
                self.assertEqual(run.calls("scriptResult"), [["scriptResult", "false"]])
                self.assertEqual(run.calls("leaveQuestion"), [])
                self.assertLess(run.index(asked[0]), run.index(["Close"]))

    def test_a_page_that_does_not_answer_is_closed_after_its_time(self):
        run = self.start(script=["beforeunload stay", "hang", "close"],
                         stored=settings_text("https://corvane.example"))
        self.assertEqual(run.exit_code, 0)
        self.assertEqual(len([r for r in run.calls("ExecuteScript") if r[2] == "handler"]), 1)
        self.assertEqual(run.calls("scriptResult"), [])
        self.assertEqual(run.calls("leaveQuestion"), [])
        self.assertEqual(run.calls("Close"), [["Close"]])

    def test_window_close_from_the_page_asks_as_a_close_does(self):
        run = self.start(script=["beforeunload leave", "windowclose"],
                         stored=settings_text("https://corvane.example"))
        self.assertEqual(run.exit_code, 0)
        self.assertEqual(run.calls("leaveQuestion"), [self.LEAVE_QUESTION])

    # ------------------------------------------------------------ the window's states

    def test_minimised_the_browser_stops_rendering_restored_it_goes_on(self):
        run = self.start(script=["minimise", "restore", "close"],
                         stored=settings_text("https://corvane.example"))
        self.assertEqual(run.exit_code, 0)
        self.assertEqual(run.calls("put_IsVisible"), [["put_IsVisible", "0"],
                                                      ["put_IsVisible", "1"]])
        self.assertLess(run.index(["minimise"]), run.index(["put_IsVisible", "0"]))
        self.assertLess(run.index(["restore"]), run.index(["put_IsVisible", "1"]))

    def test_full_screen_covers_the_monitor_without_a_frame_then_gives_the_window_back(self):
        run = self.start(script=["fullscreen on", "windowrect", "fullscreen off",
                                 "windowrect", "close"],
                         stored=settings_text("https://corvane.example"))
        self.assertEqual(run.exit_code, 0)
        full, back = run.calls("windowrect")
        self.assertEqual(full[1:], ["0,0,1280,800", "nocaption"])
        self.assertEqual(back[1:], ["-40,-30,1320,830", "caption"])
        bounds = run.calls("put_Bounds")
        self.assertIn("0,0,1280,800", [r[1] for r in bounds], "the page fills the screen")
        self.assertEqual(bounds[-1][1], bounds[0][1], "and the window again afterwards")

    # ------------------------------------------------------------ system menu

    @contextlib.contextmanager
    def drawn_title_bar(self):
        """Without a window manager, a window Wine leaves to one has no title
        bar on the screen; an unmanaged window gets one drawn by Wine."""
        key = "HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver"
        self.session.import_registry(f'[{key}]\r\n"Managed"="N"\r\n\r\n')
        try:
            yield
        finally:
            self.session.import_registry(f'[{key}]\r\n"Managed"=-\r\n\r\n')

    def system_menus(self, run):
        """The window's system menu and the one a plain window gets, as
        (command id, kind, text) per item."""
        menus = {"window": [], "plain": []}
        for _, whose, _, command, kind, text in run.calls("menuItem"):
            menus[whose].append((int(command), kind, text))
        return menus["window"], menus["plain"]

    def assertShowedTheSetupPageAfterTheStoredAddress(self, run, stored, loaded_first=True):
        """loaded_first=False: the setup page was asked for while the first
        navigation still waited for the page scripts, and took its place."""
        pages = [r for r in run.records if r[0] in ("Navigate", "NavigateToString")]
        expected = ["Navigate", "NavigateToString"] if loaded_first else ["NavigateToString"]
        self.assertEqual([r[0] for r in pages], expected, run.steps)
        if loaded_first:
            self.assertEqual(pages[0][1], stored)
        self.assertIn("<title>Corvane</title>", pages[-1][1])
        self.assertIn(f'value="{stored}"', pages[-1][1])
        self.assertEqual(run.settings_file(), settings_text(stored), "nothing stored until a save")
        self.assertEqual(run.exit_code, 0)
        self.assertEqual(run.stderr, "")

    def test_change_server_from_the_system_menu_shows_the_setup_page(self):
        stored = "https://corvane.example"
        ways = [
            ("Alt+Space, Up, Enter", ["altspace", "key", "up", "key", "return", "menuclosed"]),
            ("a right click on the title bar, a click on the item",
             ["titleclick", "clicklast", "menuclosed"]),
            ("the command message", ["syscommand", str(CHANGE_SERVER_COMMAND)]),
        ]
        with self.drawn_title_bar():
            for name, way in ways:
                with self.subTest(name):
                    run = self.start(["ready", "window", "move", "10", "20"] + way + ["close"],
                                     script=["+systemmenu"], stored=settings_text(stored))
                    self.assertNotIn(False, [s.get("open") for s in run.steps], run.steps)
                    self.assertNotIn(False, [s.get("closed") for s in run.steps], run.steps)
                    self.assertShowedTheSetupPageAfterTheStoredAddress(run, stored)
                    window, plain = self.system_menus(run)
                    self.assertTrue({SC_MOVE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}
                                    <= {item[0] for item in plain}, plain)
                    item = CHANGE_SERVER_ITEM
                    self.assertEqual(window, plain + [(0, *item[0]),
                                                      (CHANGE_SERVER_COMMAND, *item[1])])
                    # Below the system's commands, with the bits Windows uses clear.
                    self.assertLess(CHANGE_SERVER_COMMAND, 0xF000)
                    self.assertEqual(CHANGE_SERVER_COMMAND & 0xF, 0)

    # ------------------------------------------------------------ administrator's settings

    def start_with_admin_settings(self, values, steps, **options):
        with registry_values(self.session, values):
            return self.start(steps, **options)

    def test_the_administrators_server_and_which_address_wins(self):
        mine = "https://mine.example/app"
        cases = [
            # (name, registry values, stored address, the first page)
            ("the machine policy for a user with nothing stored",
             {(MACHINE_POLICY, "Server"): reg_text("policy.example/app/")}, None,
             "https://policy.example/app"),
            ("the user's stored address over a policy without the lock",
             {(MACHINE_POLICY, "Server"): reg_text("policy.example"),
              (MACHINE_POLICY, "LockServer"): reg_number(0)}, mine, mine),
            ("the user's policy alone",
             {(USER_POLICY, "Server"): reg_text("http://user-policy.example:8080")}, None,
             "http://user-policy.example:8080"),
            ("the machine's value over the user's, value by value: its server, the user's lock",
             {(MACHINE_POLICY, "Server"): reg_text("machine.example"),
              (USER_POLICY, "Server"): reg_text("user.example"),
              (USER_POLICY, "LockServer"): reg_number(1)}, mine, "https://machine.example"),
            ("the machine default for a user with nothing stored",
             {(MACHINE_SETTINGS, "DefaultServer"): reg_text("https://erp.example:8443/app")}, None,
             "https://erp.example:8443/app"),
            ("a policy without the lock over the machine default",
             {(MACHINE_SETTINGS, "DefaultServer"): reg_text("https://erp.example"),
              (USER_POLICY, "Server"): reg_text("policy.example")}, None,
             "https://policy.example"),
        ]
        for name, values, stored, first in cases:
            with self.subTest(name):
                run = self.start_with_admin_settings(
                    values, ["ready", "window", "close"],
                    stored=None if stored is None else settings_text(stored))
                self.assertEqual(run.exit_code, 0)
                self.assertEqual(self.first_page(run)[:2], ["Navigate", first])
                self.assertEqual(run.settings_file(),
                                 None if stored is None else settings_text(stored))
                self.assertEqual(run.stderr, "")

    def test_a_locked_server_is_used_and_cannot_be_changed(self):
        policy = "https://policy.example"
        save = '{"id":1,"method":"qvSaveServer","params":["https://mine.example/other"]}'
        change = '{"id":2,"method":"qvChangeServer","params":[]}'
        values = {(MACHINE_POLICY, "Server"): reg_text(policy),
                  (MACHINE_POLICY, "LockServer"): reg_number(1)}
        stored = settings_text("https://mine.example")
        run = self.start_with_admin_settings(
            values, (), script=["+systemmenu", "message " + save, "message " + change, "close"],
            stored=stored)
        self.assertEqual(run.exit_code, 0)
        self.assertEqual([r[1] for r in run.calls("Navigate")], [policy])
        self.assertEqual(run.calls("NavigateToString"), [], "the setup page is never shown")
        self.assertIn(["deliver", save, policy], run.records)
        self.assertEqual(self.bridge_replies(run),
                         ["window._rpc[1].resolve(false); window._rpc[1] = undefined",
                          "window._rpc[2].resolve(null); window._rpc[2] = undefined"])
        self.assertEqual(run.settings_file(), stored)
        window, plain = self.system_menus(run)
        self.assertEqual(window, plain, "no Change server item")
        self.assertEqual(run.log_messages(), [
            "the administrator set the server: qvSaveServer stores nothing",
            "the administrator set the server: the setup page is not shown"])

    def test_a_rejected_policy_address_is_ignored_and_logged(self):
        mine = "https://mine.example"
        values = {(MACHINE_POLICY, "Server"): reg_text("http://bad host"),
                  (MACHINE_POLICY, "LockServer"): reg_number(1)}
        run = self.start_with_admin_settings(
            values, ["ready", "window", "close"], script=["+systemmenu"],
            stored=settings_text(mine))
        self.assertEqual(run.exit_code, 0)
        self.assertEqual(self.first_page(run)[:2], ["Navigate", mine])
        window, plain = self.system_menus(run)
        self.assertEqual(window[len(plain):], [(0, *CHANGE_SERVER_ITEM[0]),
                                               (CHANGE_SERVER_COMMAND, *CHANGE_SERVER_ITEM[1])])
        self.assertEqual(run.log_messages(), [
            "the administrator's server address is not valid and is ignored: "
            '"http://bad host"'])

    def test_change_server_chosen_while_the_browser_is_prepared_shows_once_it_is_ready(self):
        stored = "https://corvane.example"
        ways = [
            ("Alt+Space, Up, Enter", ["altspace", "key", "up", "key", "return", "menuclosed"]),
            ("the command message", ["syscommand", str(CHANGE_SERVER_COMMAND)]),
        ]
        for name, way in ways:
            with self.subTest(name):
                # The wait's loop drops the queue's message the command posts.
                run = self.start(["window"] + way + ["release", "ready", "close"],
                                 hold="controller", stored=settings_text(stored))
                self.assertNotIn(False, [s.get("open") for s in run.steps], run.steps)
                self.assertShowedTheSetupPageAfterTheStoredAddress(run, stored, loaded_first=False)
                self.assertLess(run.index(["controllerCompleted", "success"]),
                                run.index(run.calls("NavigateToString")[0]))

    def test_the_standard_system_commands_keep_their_default_handling(self):
        """Move (an arrow key moves by 8 pixels, Enter ends), maximise,
        minimise, close: each chosen from the menu by its access key, as in
        the plain window's menu."""
        stored = "https://corvane.example"
        keys = {SC_MOVE: "m", SC_MAXIMIZE: "x", SC_MINIMIZE: "n", SC_CLOSE: "c"}
        with self.drawn_title_bar():
            run = self.start(["ready", "window", "move", "10", "20",
                              "altspace", "key", "m", "waitfor", "moving",
                              "key", "down", "waitfor", "at", "10", "28",
                              "key", "return", "waitfor", "still",
                              "altspace", "key", "x", "waitfor", "maximised",
                              "altspace", "key", "n", "waitfor", "minimised",
                              "altspace", "key", "c"],
                             script=["+systemmenu"], stored=settings_text(stored))
        _, plain = self.system_menus(run)
        for command, key in keys.items():
            text = [item[2] for item in plain if item[0] == command]
            self.assertIn("&" + key, "".join(text).lower(), f"the access key of {command:#x}")
        self.assertEqual([s.get("open") for s in run.steps if s["step"] == "altspace"],
                         [True] * 4)
        waits = [s for s in run.steps if s["step"] == "waitfor"]
        self.assertEqual([(s["state"], s["held"]) for s in waits],
                         [("moving", True), ("at", True), ("still", True), ("maximised", True),
                          ("minimised", True)], run.steps)
        self.assertEqual((waits[2]["left"], waits[2]["top"]), (10, 28), "Enter keeps the move")
        self.assertEqual(run.exit_code, 0)
        self.assertEqual(run.stderr, "")
        self.assertEqual(run.calls("NavigateToString"), [])
        self.assertEqual(run.settings_file(), settings_text(stored))
        self.assertGreater(len({r[1] for r in run.calls("put_Bounds")}), 1,
                           "the browser follows the window's size")


def main():
    return suite.main(suite.wine_parser(__doc__), "wine")


if __name__ == "__main__":
    sys.exit(main())

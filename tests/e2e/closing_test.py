#!/usr/bin/env python3
"""Closing the Linux program's window without losing a page's unsaved work.

The window is closed as a window manager closes it (WM_DELETE_WINDOW, what
the close box and Alt+F4 send). A page with unsaved work gets the program's
"leave this page?" dialog, answered with real keys and clicks; a page with
nothing to lose closes at once; a page that never answers (a beforeunload
handler that never returns, a stopped or killed web process) does not keep
the window open. Uses the Xvfb, test server and program runner of
tests/support.

    closing_test.py --corvane build/linux/corvane [unittest args]
"""

import os
import re
import signal
import subprocess
import sys
import time

from support import suite
from support.linux_program import ProgramTestCase, web_processes
from support.waiting import WAIT, wait_for
from support.x_client import request_close, save_screen, screen_area

LEAVE_TITLE = "离开此页？/ Leave this page?"
NO_ANSWER = "the page did not answer the close in time; closing its window"
ANSWER_WAIT = 5.0  # seconds the program gives a page to answer a close
SCREENSHOT = "leave-question-popup.png"
NOTES_HEADING = (0x25, 0x63, 0xEB)  # pages/closenotes.html


def find_dialog(run, title):
    """The program's visible window of that title, or None."""
    found = run.xdotool("search", "--all", "--onlyvisible", "--pid", str(run.process.pid),
                        "--name", "^%s$" % title.replace("?", "\\?"), check=False).split()
    return int(found[0]) if found else None


def wait_dialog(run, title):
    def shown():
        if run.process.poll() is not None:
            raise AssertionError("the program ended without asking:\n" + run.log())
        return find_dialog(run, title)
    return wait_for(shown, "the dialog " + title)


def wait_dialog_gone(run, title):
    wait_for(lambda: find_dialog(run, title) is None, "the dialog %s to go" % title)


def transient_for(run, window):
    """The window a dialog stands over, as it tells the window manager."""
    text = subprocess.run(["xprop", "-display", run.display, "-id", str(window),
                           "WM_TRANSIENT_FOR"], capture_output=True, text=True,
                          timeout=WAIT).stdout
    found = re.search(r"window id # (0x[0-9a-f]+)", text)
    return int(found.group(1), 16) if found else None


def find_window(run, title):
    found = run.xdotool("search", "--all", "--onlyvisible", "--pid", str(run.process.pid),
                        "--name", "^%s$" % title, check=False).split()
    return int(found[0]) if found else None


def find_popup(run, page_title):
    """A popup by its page's title, after the origin its title starts with."""
    return find_window(run, "[^ ]+ — %s" % page_title)


def press(run, window, key):
    run.xdotool("windowfocus", "--sync", str(window))
    run.xdotool("key", key)


def click_in(run, window, x_fraction, y_from_bottom):
    """A real click at a point of the window: a fraction of its width from
    the left, so many pixels above its lower edge."""
    geometry = dict(line.split("=", 1) for line in run.xdotool(
        "getwindowgeometry", "--shell", str(window)).split())
    x = int(geometry["X"]) + int(int(geometry["WIDTH"]) * x_fraction)
    y = int(geometry["Y"]) + int(geometry["HEIGHT"]) - y_from_bottom
    run.xdotool("mousemove", "--sync", str(x), str(y))
    run.xdotool("click", "1")


class Closing(ProgramTestCase):
    scratch_prefix = "corvane-closing-"
    forbid_criticals = True

    def start_on(self, page):
        self.store(self.server.same + "/e2e/" + page)
        run = self.start()
        self.server.wait_report(page + "-ready")
        return run

    def type_into_page(self, run, text):
        # The engine asks a page's leave question only after the user used it.
        run.xdotool("mousemove", "--window", str(run.window), "400", "300")
        run.xdotool("click", "1")
        run.type(text)

    def type_into(self, run, window, text):
        # Each page's field has the focus from the start; typing is using it.
        run.xdotool("windowfocus", "--sync", str(window))
        run.xdotool("type", "--delay", "20", "--", text)

    def open_popup(self, run, popup_page):
        """The popup the main page opens on a click, by its page's title."""
        run.xdotool("mousemove", "--window", str(run.window), "640", "50")
        run.xdotool("click", "1")
        self.assertTrue(self.server.wait_report("closeopener-opened")["opened"])
        self.server.wait_report(popup_page + "-ready")
        return wait_for(lambda: find_popup(run, popup_page), "the popup window")

    def answer_questions(self, run, windows, answers):
        """Answers the leave questions in turn, each waited for over the
        window it names; the last question shown is returned."""
        dialog = None
        for window, key in zip(windows, answers):
            dialog = wait_dialog(run, LEAVE_TITLE)
            self.assertEqual(transient_for(run, dialog), window, run.log())
            if key is None:
                return dialog
            press(run, dialog, key)
            wait_for(lambda: find_dialog(run, LEAVE_TITLE) != dialog, "the next question")
        return dialog

    def popup_corner(self, run, popup):
        geometry = dict(line.split("=", 1) for line in run.xdotool(
            "getwindowgeometry", "--shell", str(popup)).split())
        return int(geometry["X"]), int(geometry["Y"])

    def wait_text_drawn(self, run, popup):
        """The typed text is on the screen: the question stops the pages'
        drawing until it is answered."""
        left, top = self.popup_corner(run, popup)

        def drawn():
            rows = screen_area(self.xvfb.display, left + 20, top + 56, 60, 24)
            return any(max(colour) < 100 for row in rows for colour in row)
        wait_for(drawn, "the notebook's text on the screen")

    def take_picture(self, run, popup):
        """The screen once both windows are drawn again around the question."""
        left, top = self.popup_corner(run, popup)

        def drawn():
            # The notebook's blue heading and the main page's white field.
            heading = screen_area(self.xvfb.display, left + 4, top + 4, 1, 1)[0][0]
            field = screen_area(self.xvfb.display, 40, 160, 1, 1)[0][0]
            return heading == NOTES_HEADING and field == (255, 255, 255)
        wait_for(drawn, "both pages drawn around the question")
        save_screen(self.xvfb.display, os.path.join(self.options.output_folder, SCREENSHOT))

    def assertClosesWithStatusZero(self, run):
        try:
            status = run.process.wait(WAIT)
        finally:
            run.kill()
        self.assertEqual(status, 0, run.log())

    def test_unsaved_work_asks_before_the_window_closes(self):
        run = self.start_on("closeask")
        self.type_into_page(run, "draft")
        self.server.wait_report("closeask-typed", where=lambda report: report["text"] == "draft")

        # Each way of staying keeps the window and the page as they were.
        stays = [
            ("the Stay button's key", "alt+s", 0),
            ("Escape", "Escape", 0),
            # Enter takes the default answer, which keeps the work; the
            # dialog waited longer than a page may take to answer a close.
            ("Enter, after a long wait", "Return", ANSWER_WAIT + 1),
        ]
        # One after another in one run; the first fault ends the test.
        for asked, (label, key, wait) in enumerate(stays, start=1):
            request_close(self.xvfb.display, run.window)
            dialog = wait_dialog(run, LEAVE_TITLE)
            self.server.wait_report("closeask-asked")
            if wait:
                time.sleep(wait)  # nothing to wait for: the deadline must not run
            press(run, dialog, key)
            wait_dialog_gone(run, LEAVE_TITLE)
            self.assertIsNone(run.process.poll(), "closed on %s:\n%s" % (label, run.log()))
            self.assertEqual(run.find_window(), run.window, label)
            # The page still takes typing: it was not unloaded.
            run.type("!")
            self.server.wait_report(
                "closeask-typed", where=lambda report: report["text"] == "draft" + "!" * asked)

        # Leave, with a real click on the right-hand button.
        request_close(self.xvfb.display, run.window)
        dialog = wait_dialog(run, LEAVE_TITLE)
        click_in(run, dialog, 0.75, 20)
        self.assertClosesWithStatusZero(run)
        self.assertNotIn(NO_ANSWER, run.log())

    def test_closing_the_main_window_asks_every_page_with_work_in_turn(self):
        # label, the main page's own draft, the popup's page, which windows
        # ask (in order)
        cases = [
            ("work in the popup only", None, "closenotes", ["popup"]),
            ("work in both windows", "main draft", "closeask", ["main", "popup"]),
            ("nothing to lose anywhere", None, "closeplain", []),
        ]
        for label, main_draft, popup_page, asking in cases:
            with self.subTest(label):
                self.server.reset()
                self.store(self.server.same + "/e2e/closeopener?popup=" + popup_page)
                run = self.start()
                self.server.wait_report("closeopener-ready")
                popup = self.open_popup(run, popup_page)
                self.type_into(run, popup, "draft")
                self.server.wait_report(popup_page + "-typed")
                if main_draft:
                    self.type_into(run, run.window, main_draft)
                    self.server.wait_report("closeopener-typed",
                                            where=lambda report: report["text"] == main_draft)
                by_name = {"main": run.window, "popup": popup}
                windows = [by_name[name] for name in asking]

                if asking:
                    if popup_page == "closenotes":
                        self.wait_text_drawn(run, popup)
                    # Stay on the last question keeps every window and its
                    # work, the pages that agreed before it too.
                    request_close(self.xvfb.display, run.window)
                    answers = ["alt+l"] * (len(windows) - 1) + [None]
                    dialog = self.answer_questions(run, windows, answers)
                    if popup_page == "closenotes":
                        self.take_picture(run, popup)
                    press(run, dialog, "alt+s")
                    wait_dialog_gone(run, LEAVE_TITLE)
                    self.assertIsNone(run.process.poll(), run.log())
                    self.assertEqual(find_window(run, "Corvane"), run.window)
                    self.assertEqual(find_popup(run, popup_page), popup)
                    self.type_into(run, popup, "!")
                    self.server.wait_report(popup_page + "-typed",
                                            where=lambda report: report["text"] == "draft!")
                    if main_draft:
                        self.type_into(run, run.window, "!")
                        self.server.wait_report(
                            "closeopener-typed",
                            where=lambda report: report["text"] == main_draft + "!")

                # Leave on every question ends the run.
                request_close(self.xvfb.display, run.window)
                for window in windows:
                    dialog = wait_dialog(run, LEAVE_TITLE)
                    self.assertEqual(transient_for(run, dialog), window)
                    click_in(run, dialog, 0.75, 20)
                    wait_for(lambda: find_dialog(run, LEAVE_TITLE) != dialog
                             or run.process.poll() is not None, "the next question")
                self.assertClosesWithStatusZero(run)
                self.assertNotIn(NO_ANSWER, run.log())

    def test_a_close_during_the_pages_own_question_waits_for_its_answer(self):
        # label, the answer to the reload's question, then to the close's
        # (None: no second question)
        cases = [
            ("leave: the close goes on", "alt+l", None),
            ("stay: the page is asked about the close", "alt+s", "alt+l"),
            ("stay twice keeps the page", "alt+s", "alt+s"),
        ]
        for label, reload_answer, close_answer in cases:
            with self.subTest(label):
                self.server.reset()
                run = self.start_on("closeask")
                try:
                    self.answer_reload_then_close(run, reload_answer, close_answer)
                finally:
                    run.kill()

    def answer_reload_then_close(self, run, reload_answer, close_answer):
        self.type_into_page(run, "draft")
        self.server.wait_report("closeask-typed", where=lambda report: report["text"] == "draft")
        run.key("F5")
        question = wait_dialog(run, LEAVE_TITLE)
        # X delivers the close before the keys that answer the question.
        request_close(self.xvfb.display, run.window)
        press(run, question, reload_answer)
        if close_answer is None:
            self.assertClosesWithStatusZero(run)
            return
        wait_for(lambda: find_dialog(run, LEAVE_TITLE) not in (None, question),
                 "the question about the close")
        press(run, find_dialog(run, LEAVE_TITLE), close_answer)
        if close_answer == "alt+l":
            self.assertClosesWithStatusZero(run)
            return
        wait_dialog_gone(run, LEAVE_TITLE)
        self.assertIsNone(run.process.poll(), run.log())
        run.type("!")
        self.server.wait_report("closeask-typed", where=lambda report: report["text"] == "draft!")

    def test_a_page_with_nothing_to_lose_closes_at_once(self):
        run = self.start_on("closeplain")
        self.type_into_page(run, "typed")
        self.server.wait_report("closeplain-typed")
        request_close(self.xvfb.display, run.window)
        self.assertClosesWithStatusZero(run)
        # Closed by the page's answer, not by the deadline.
        self.assertNotIn(NO_ANSWER, run.log())

    def test_a_page_that_never_answers_does_not_keep_the_window_open(self):
        def stop(run):
            for pid in wait_for(lambda: web_processes(run.process.pid), "the web process"):
                os.kill(pid, signal.SIGSTOP)

        def end(run):
            for pid in wait_for(lambda: web_processes(run.process.pid), "the web process"):
                os.kill(pid, signal.SIGKILL)

        cases = [
            ("a beforeunload handler that never returns", "closehang", None),
            ("a stopped web process", "closeask", stop),
            ("a killed web process", "closeask", end),
        ]
        for label, page, fault in cases:
            with self.subTest(label):
                self.server.reset()
                run = self.start_on(page)
                self.type_into_page(run, "lost")
                self.server.wait_report(page + "-typed")
                if fault:
                    fault(run)
                request_close(self.xvfb.display, run.window)
                self.assertClosesWithStatusZero(run)


def main():
    parser = suite.program_parser(__doc__, output=("--screenshots",
                                                   "the picture of the question"))
    return suite.main(parser, "closing", ("Xvfb", "xdotool", "xprop", "import"))


if __name__ == "__main__":
    sys.exit(main())

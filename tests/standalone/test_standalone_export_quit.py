#!/usr/bin/env python3
"""The built standalone program's Export dialog, under an X server of its own
and with a temporary folder of the test's own: the program quit while the
dialog is open (by the window's close button, Ctrl+C and SIGTERM), the
dialog closed by Alt+F4 under openbox, and a program killed with it open.
Nothing the export wrote may be left there.
Usage: test_standalone_export_quit.py <program>"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_standalone_program as base  # noqa: E402
import test_standalone_quit as quit_driver  # noqa: E402
import test_standalone_window_manager as window_manager  # noqa: E402

# Only the quit tests' helpers: a test case bound at module level would run
# its own tests here again.
Driver = quit_driver.StandaloneQuit


class ExportQuit(base.DrivesTheProgram, unittest.TestCase):
    # The quit tests' way of starting and clicking the program.
    windows = Driver.windows
    start = Driver.start
    click_screen = Driver.click_screen
    click = Driver.click
    card_mean = Driver.card_mean
    covered = Driver.covered
    question_shows = Driver.question_shows
    question_is_up = Driver.question_is_up
    click_until = Driver.click_until
    answer_no = Driver.answer_no

    @classmethod
    def setUpClass(cls):
        cls.xvfb, env = base.start_xvfb()
        cls.wm = quit_driver.WindowManagerStandIn(env["DISPLAY"])
        cls.temporary = tempfile.mkdtemp(prefix="export-quit-", dir=base.HOME)
        cls.env = dict(env, TMPDIR=cls.temporary)

    @classmethod
    def tearDownClass(cls):
        cls.wm.disconnect()
        cls.xvfb.terminate()
        cls.xvfb.wait(10)
        shutil.rmtree(cls.temporary, ignore_errors=True)

    def left_behind(self):
        found = []
        for folder, folders, files in os.walk(self.temporary):
            found += [os.path.relpath(os.path.join(folder, name), self.temporary) for name in folders + files]
        return sorted(found)

    def exports(self):
        """The export folders in the temporary folder that hold a program file."""
        return {path.split(os.sep)[0] for path in self.left_behind() if path.endswith(".zalprog")}

    def open_export_dialog(self, besides=frozenset()):
        """Starts the program and opens its Export dialog, with an export
        folder other than `besides`: the dialog's window."""
        self.start()
        self.answer_no()
        self.click_until(lambda: self.click(960 + 20, 24 + 20), lambda: self.exports() - besides, "the export to begin")
        return int(base.wait_until(lambda: self.windows("^Choose a file to save"), 60, "the Export dialog")[0])

    def wait_for_the_end(self):
        """The program's standard error once it has ended."""
        deadline = time.monotonic() + 120
        while True:
            try:
                _, err = self.process.communicate(timeout=1)
                self.process = None
                return err
            except subprocess.TimeoutExpired:
                self.assertLess(time.monotonic(), deadline, "the program did not quit")
                self.wm.nudge(self.window)

    def fresh_temporary_folder(self):
        shutil.rmtree(self.temporary, ignore_errors=True)
        os.makedirs(self.temporary)

    # Guards against the export's temporary folder (ZAL3-export-<pid>-<tag>
    # with the program file in it) outliving the program when it quits with
    # the Export dialog open, whichever way it is told to quit.
    def test_quit_with_the_export_dialog_open_leaves_no_temporary_file(self):
        for how in ("close button", "Ctrl+C", "SIGTERM"):
            with self.subTest(how=how):
                self.setUp()
                # Each way on its own: nothing from the one before.
                self.fresh_temporary_folder()
                self.open_export_dialog()
                if how == "close button":
                    self.wm.close_window(self.window)
                else:
                    self.process.send_signal(signal.SIGINT if how == "Ctrl+C" else signal.SIGTERM)
                err = self.wait_for_the_end()
                self.assertEqual(self.left_behind(), [], err[-3000:])

    # Guards against an instance that ended with the Export dialog open and
    # no chance to clean up (SIGKILL, or its X connection lost) leaving its
    # export's temporary folder for good: the next Export removes it.
    def test_the_next_export_removes_what_an_ended_instance_left(self):
        self.fresh_temporary_folder()
        self.open_export_dialog()
        self.process.kill()
        self.process.communicate()
        self.process = None
        killed = self.exports()
        self.assertEqual(len(killed), 1, self.left_behind())

        self.open_export_dialog(besides=killed)
        self.assertEqual(len(self.exports()), 1, self.left_behind())
        self.assertFalse(killed & self.exports(), "the ended instance's folder stays")
        self.wm.close_window(self.window)
        self.wait_for_the_end()
        self.assertEqual(self.left_behind(), [])

del Driver


class ExportUnderWindowManager(window_manager.UnderWindowManager, unittest.TestCase):
    """The Export dialog under openbox."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.temporary = tempfile.mkdtemp(prefix="export-openbox-", dir=base.HOME)
        cls.env = dict(cls.env, TMPDIR=cls.temporary)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.temporary, ignore_errors=True)

    def dialogs(self, title="^Choose a file to save"):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                              env=self.env, capture_output=True, text=True).stdout.split()

    # Guards against a file dialog ignoring the window manager's close (Alt+F4
    # here; a frame's close button asks the same, WM_DELETE_WINDOW): it answers
    # as Cancel, so the dialog goes (the Export's temporary folder with it) and
    # the program runs on.
    def test_alt_f4_cancels_a_file_dialog(self):
        cases = [
            ("Export", (960 + 20, 24 + 20), "^Choose a file to save"),
            ("Import", (960 - 36, 24 + 20), "^Select the program file to load"),
        ]
        for name, button, title in cases:
            with self.subTest(name):
                self.start()
                self.click_until(button, lambda: self.dialogs(title), "the %s dialog" % name)
                self.xdo("windowactivate", "--sync", self.dialogs(title)[0])
                self.xdo("key", "alt+F4")
                try:
                    base.wait_until(lambda: not self.dialogs(title) and not os.listdir(self.temporary), 60,
                                    "Alt+F4 to close the %s dialog as Cancel" % name)
                except AssertionError as e:
                    self.shot("export-alt-f4-%s-timed-out" % name.lower())
                    self.process.kill()  # the next case starts an instance of its own
                    self.process.wait()
                    raise AssertionError("%s (dialogs %s, left in TMPDIR %s)"
                                         % (e, self.dialogs(title), os.listdir(self.temporary))) from None
                self.assertIsNone(self.process.poll(), "the program ended")
                self.close()

if __name__ == "__main__":
    quit_driver.PROGRAM = sys.argv[1]
    window_manager.PROGRAM = sys.argv[1]
    unittest.main(argv=[sys.argv[0], "-v"])

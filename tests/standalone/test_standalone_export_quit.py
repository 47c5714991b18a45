#!/usr/bin/env python3
"""The built standalone program quit while its Export dialog is open, by the
window's close button, Ctrl+C and SIGTERM, under an X server of its own and
with a temporary folder of the test's own: nothing the export wrote may be
left there.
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

Driver = quit_driver.StandaloneQuit


class ExportQuit(base.DrivesTheProgram, unittest.TestCase):
    # The quit tests' way of starting and clicking the program.
    windows = Driver.windows
    start = Driver.start
    click_screen = Driver.click_screen
    click = Driver.click
    card_mean = Driver.card_mean
    covered = Driver.covered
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

    def export_written(self):
        """The export's temporary folder with the program file in it."""
        return any(name.endswith(".zalprog") for name in self.left_behind())

    # Guards against the export's temporary folder (temp_XXXXXXXX.ZALState
    # with the program file in it) outliving the program when it quits with
    # the Export dialog open, whichever way it is told to quit.
    def test_quit_with_the_export_dialog_open_leaves_no_temporary_file(self):
        for how in ("close button", "Ctrl+C", "SIGTERM"):
            with self.subTest(how=how):
                self.setUp()
                # Each way on its own: nothing from the one before.
                shutil.rmtree(self.temporary, ignore_errors=True)
                os.makedirs(self.temporary)
                self.start()
                self.answer_no()
                self.click_until(lambda: self.click(960 + 20, 24 + 20), self.export_written, "the export to begin")
                base.wait_until(lambda: self.windows("^Choose a file to save"), 60, "the Export dialog")
                if how == "close button":
                    self.wm.close_window(self.window)
                else:
                    self.process.send_signal(signal.SIGINT if how == "Ctrl+C" else signal.SIGTERM)
                deadline = time.monotonic() + 120
                while True:
                    try:
                        _, err = self.process.communicate(timeout=1)
                        break
                    except subprocess.TimeoutExpired:
                        self.assertLess(time.monotonic(), deadline, "the program did not quit")
                        self.wm.nudge(self.window)
                self.process = None
                self.assertEqual(self.left_behind(), [], err[-3000:])


if __name__ == "__main__":
    quit_driver.PROGRAM = sys.argv[1]
    unittest.main(argv=[sys.argv[0], "-v"])

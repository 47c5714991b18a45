#!/usr/bin/env python3
"""The built standalone program quit from its window's close button (as a
window manager asks: WM_DELETE_WINDOW), by Ctrl+C and by SIGTERM, with an
alert, an overlay or a dialog open, under an X server of its own. Meant for the
sanitizer build as well: a report there fails the quit.
Usage: test_standalone_quit.py <program>"""
import ctypes
import os
import signal
import subprocess
import sys
import time
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_standalone_program as base  # noqa: E402

PROGRAM = None
CARD_WIDTH, CARD_HEIGHT = 1752, 960
SANITIZER_MARKS = ("runtime error:", "AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer")


def our_leaks(err):
    """LeakSanitizer's reports with a frame in a loaded module. A system library
    that the process loads and unloads itself (an audio or input-method plug-in)
    leaves only frames of an "<unknown module>" after the allocator's."""
    blocks = [b for b in err.split("\n\n") if "leak of" in b]
    return [b for b in blocks
            if any("<unknown module>" not in line and "asan_malloc" not in line and "interceptor" not in line
                   for line in b.splitlines() if line.strip().startswith("#"))]


class WindowManagerStandIn:
    """What a window manager does here: it has made the atoms a program looks
    for (JUCE asks for WM_DELETE_WINDOW only if it exists) and asks windows
    to close. The connection stays open so the atoms outlive every client."""
    ATOMS = ("WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
             "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
             "_MOTIF_WM_HINTS", "_ZAL_NUDGE")

    def __init__(self, display):
        self.x11, self.display = base.open_x11(display)
        self.x11.XInternAtom.restype = ctypes.c_ulong
        self.x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                        ctypes.POINTER(base.XEvent)]
        # The program's window may be gone when a nudge is sent: ignore X errors.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.ignore_errors = handler_type(lambda display, event: 0)
        self.x11.XSetErrorHandler.argtypes = [handler_type]
        self.x11.XSetErrorHandler(self.ignore_errors)
        self.atoms = {name: self.x11.XInternAtom(self.display, name.encode(), 0) for name in self.ATOMS}
        self.x11.XFlush(self.display)

    def close_window(self, window):
        self.send(window, self.atoms["WM_PROTOCOLS"], self.atoms["WM_DELETE_WINDOW"])

    def send(self, window, message_type, value):
        event = base.XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = message_type
        event.xclient.format = 32
        event.xclient.data[0] = value
        event.xclient.data[1] = 0  # CurrentTime
        self.x11.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.x11.XFlush(self.display)

    def nudge(self, window):
        """A client message the program ignores: JUCE reads Xlib's queue only
        when its socket becomes readable, so an event already queued waits."""
        self.send(window, self.atoms["_ZAL_NUDGE"], 0)

    def disconnect(self):
        self.x11.XCloseDisplay(self.display)


class StandaloneQuit(base.DrivesTheProgram, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb, cls.env = base.start_xvfb()
        cls.wm = WindowManagerStandIn(cls.env["DISPLAY"])

    @classmethod
    def tearDownClass(cls):
        cls.wm.disconnect()
        cls.xvfb.terminate()
        cls.xvfb.wait(10)

    # --- driving the program -------------------------------------------------
    def windows(self, name):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env,
                              capture_output=True, text=True).stdout.split()

    def start(self):
        self.process = subprocess.Popen([PROGRAM], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True)
        # The window the wait found, with no second search.
        found = []

        def shown():
            found[:] = self.windows("^ZAL3$")
            return self.process.poll() is not None or found

        base.wait_until(shown, 600, "the window")
        self.assertIsNone(self.process.poll(), "the program ended at start")
        self.window = int(found[0])
        geometry = dict(line.split("=") for line in self.xdo("getwindowgeometry", "--shell", self.window).split())
        x, y, w, h = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        self.scale = w / CARD_WIDTH
        self.origin = (x, y + h - round(CARD_HEIGHT * self.scale))
        self.top = (x, y)

    def click_screen(self, sx, sy):
        self.xdo("mousemove", "--sync", sx, sy)
        self.xdo("click", 1)
        time.sleep(1.0)

    def click(self, cx, cy):
        """A click at a point of the desktop card."""
        self.click_screen(self.origin[0] + round(cx * self.scale), self.origin[1] + round(cy * self.scale))

    def card_mean(self, cx=0, cy=0):
        """The mean grey of an 8x8 patch at a point of the desktop card."""
        x, y = self.origin[0] + round(cx * self.scale), self.origin[1] + round(cy * self.scale)
        shot = subprocess.run(["import", "-window", "root", "-crop", "8x8+%d+%d" % (x, y), "+repage",
                               "-colorspace", "gray", "-format", "%[fx:mean]", "info:"], env=self.env,
                              capture_output=True, text=True).stdout
        return float(shot) if shot else None

    def covered(self):
        mean = self.card_mean()
        return mean is not None and mean < 0.08

    def question_shows(self):
        return self.question_shows_at(self.origin[0] + round((CARD_WIDTH // 2 - 80) * self.scale),
                                      self.origin[1] + round((CARD_HEIGHT // 2 + 60) * self.scale))

    def question_is_up(self):
        # The installation question comes once the editor's loading screen
        # has gone (soon, with the wave cache there); a sanitizer build is
        # slower. The loading screen darkens the card as the question does.
        base.wait_until(self.question_shows, 120, "the installation question")

    def click_until(self, click, shown, what, deadline=240):
        """Clicks until what the click opens shows: on a loaded machine the
        page the click is meant for may not be there yet."""
        end = time.monotonic() + deadline
        while True:
            click()
            try:
                base.wait_until(shown, 20, what)
                return
            except AssertionError:
                if time.monotonic() > end:
                    raise

    def answer_no(self):
        self.question_is_up()
        self.click_until(lambda: self.click(CARD_WIDTH // 2 + 80, CARD_HEIGHT // 2 + 60),
                         lambda: self.card_mean() is not None and not self.covered(), "the question to go")

    def open_settings_page(self):
        """Opens the settings page and waits until it shows where its audio
        set-up button is (a second click on the gear would close it again)."""
        before = self.card_mean(2 * (32 + 124), 2 * (72 + 12))
        self.click(1128 + 20, 24 + 20)
        base.wait_until(lambda: abs(self.card_mean(2 * (32 + 124), 2 * (72 + 12)) - before) > 0.02, 120,
                        "the settings page")

    def quit_and_check(self, how):
        if how == "close button":
            self.wm.close_window(self.window)
        elif how == "destroyed":
            self.xdo("windowclose", self.window)  # XDestroyWindow from another client
        elif how in ("two SIGTERMs 1 ms apart", "two SIGTERMs 1.5 s apart"):
            self.process.send_signal(signal.SIGTERM)
            time.sleep(0.001 if "1 ms" in how else 1.5)
            if self.process.poll() is None:
                self.process.send_signal(signal.SIGTERM)
        else:
            self.process.send_signal(signal.SIGINT)
        deadline = time.monotonic() + 300
        while True:
            try:
                _, err = self.process.communicate(timeout=1)
                break
            except subprocess.TimeoutExpired:
                if time.monotonic() > deadline:
                    raise
                if how == "close button":
                    self.wm.nudge(self.window)
        code = self.process.returncode
        self.process = None
        reports = [line for line in err.splitlines() if any(mark in line for mark in SANITIZER_MARKS)
                   and "LeakSanitizer" not in line and "leaked in" not in line]
        self.assertEqual(reports, [], err[-6000:])
        ours = our_leaks(err)
        self.assertEqual(ours, [], "\n\n".join(ours)[-6000:])
        # LeakSanitizer's exit (or abort, with abort_on_error) when all it
        # found was outside our code.
        self.assertIn(code, (0, 23, -signal.SIGABRT) if "ERROR: LeakSanitizer" in err else (0,), err[-6000:])
        self.assertTrue(os.path.exists(base.SETTINGS), "the settings file was not written")
        values = {v.get("name") for v in ET.parse(base.SETTINGS).getroot().iter("VALUE")}
        self.assertIn("filterState", values)
        self.assertIn("windowX", values)

    # --- the tests -----------------------------------------------------------
    # Guards against the installation question, an overlay of the editor's
    # view, calling into the half-deleted view when the window closes, and
    # against a crash at quit that leaves no settings file.
    def test_quit_with_the_installation_question_open(self):
        for how in ("close button", "Ctrl+C"):
            with self.subTest(how=how):
                self.setUp()
                self.start()
                self.question_is_up()
                self.quit_and_check(how)

    # Guards against JUCE's device dialog outliving, at quit, the device
    # manager it listens to: the window close skips what dismisses dialogs;
    # and against a second SIGTERM ending the program while the quit the
    # first asked for runs (no settings written).
    def test_quit_with_the_device_dialog_open(self):
        # Each opener: what leads to the button, and the click on it.
        openers = {
            # The settings page's "Open Audio and MIDI Setup..." (the page draws
            # at twice its size from the card's top left).
            "settings page": (self.open_settings_page,
                              lambda: self.click(2 * (32 + 124), 2 * (72 + 12))),
            # "Settings..." on JUCE's "Audio input is muted" bar over the card.
            "muted input bar": (lambda: None,
                                lambda: self.click_screen(self.top[0] + round(CARD_WIDTH * self.scale) - 50,
                                                          self.top[1] + (self.origin[1] - self.top[1]) // 2)),
        }
        for name, (lead, open_dialog) in openers.items():
            for how in ("close button", "Ctrl+C", "two SIGTERMs 1 ms apart"):
                with self.subTest(opener=name, how=how):
                    self.setUp()
                    self.start()
                    self.answer_no()
                    lead()
                    self.click_until(open_dialog, lambda: self.windows("^Audio/MIDI Settings$"), "the device dialog")
                    self.quit_and_check(how)

    # Guards against a second quit signal ending the program by the signal's
    # default action while the quit the first asked for runs: the handler
    # went back to the default as the application object went, with JUCE's
    # shutdown and the process's exit (LeakSanitizer's check, under the
    # address sanitizer) still ahead: exit -15 in 2 of 8 at 1.5 s there. The
    # program test sends it at more delays and at the very end.
    def test_a_second_quit_signal_never_ends_the_program(self):
        self.start()
        self.quit_and_check("two SIGTERMs 1.5 s apart")

    # Guards against any other overlay or dialog of the editor doing harm at
    # quit: the program browser, the settings page, the info panel, the
    # export and import dialogs (JUCE's own file dialog here) and an alert
    # of the add-on kind.
    def test_quit_with_an_overlay_open(self):
        overlays = {
            "program browser": lambda: self.click(712 + 56, 24 + 20),
            "settings page": lambda: self.click(1128 + 20, 24 + 20),
            "info panel": lambda: self.click(848 + 20, 24 + 20),
            "export dialog": lambda: self.click(960 + 20, 24 + 20),
            "import dialog": lambda: self.click(904 + 20, 24 + 20),
            "upload question": lambda: self.click(1072 + 20, 24 + 20),
        }
        for name, open_overlay in overlays.items():
            with self.subTest(overlay=name):
                self.setUp()
                self.start()
                self.answer_no()
                open_overlay()
                self.quit_and_check("close button")

    # Guards against a program whose main window another client destroyed
    # running on without a window for good, with every later start turned
    # away as a second instance.
    def test_quit_when_the_window_is_destroyed_from_outside(self):
        self.start()
        self.question_is_up()
        self.quit_and_check("destroyed")
        self.start()
        self.quit_and_check("Ctrl+C")


if __name__ == "__main__":
    PROGRAM = sys.argv[1]
    unittest.main(argv=[sys.argv[0], "-v"])

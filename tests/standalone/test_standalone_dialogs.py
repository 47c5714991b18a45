#!/usr/bin/env python3
"""The built standalone program's own questions and messages under openbox,
driven by the real pointer and keys (xdotool) and read from the screen:
the failure message after an Export under a name too long for the file
system, and the plug-in install question at a first start, which waits
until the loading screen has gone.
Usage: test_standalone_dialogs.py <program> <image dir>"""
import ctypes
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_standalone_program as base  # noqa: E402
import test_standalone_window_manager as window_manager  # noqa: E402

CARD_WIDTH, CARD_HEIGHT = window_manager.CARD_WIDTH, window_manager.CARD_HEIGHT
# 86 characters of three bytes: 258 bytes, a name no file system here takes.
TOO_LONG = "\u5915" * 86
# The view's centre, where an alert lays its panel; its first button's centre.
CENTRE = (CARD_WIDTH // 2, CARD_HEIGHT // 2)


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Pixels:
    """Reads the screen a pixel at a time, fast enough to watch it change."""
    Z_PIXMAP = 2

    def __init__(self, display):
        self.x11, self.display = base.open_x11(display)
        x11 = self.x11
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        self.root = x11.XDefaultRootWindow(self.display)

    def read(self, x, y, w, h):
        """The red, green and blue (0..255) of each pixel of an area of the screen."""
        image = self.x11.XGetImage(self.display, self.root, x, y, w, h, 0xffffffff, self.Z_PIXMAP)
        if not image:
            return []
        data, line = image.contents.data, image.contents.bytes_per_line
        # 32-bit BGRX pixels on Xvfb's 24-bit screen.
        found = [(data[r * line + c * 4 + 2], data[r * line + c * 4 + 1], data[r * line + c * 4])
                 for r in range(h) for c in range(w)]
        self.x11.XFree(ctypes.cast(data, ctypes.c_void_p))
        self.x11.XFree(ctypes.cast(image, ctypes.c_void_p))
        return found

    def mean(self, x, y, w, h):
        found = self.read(x, y, w, h) or [(0, 0, 0)]
        return tuple(sum(p[i] for p in found) / len(found) for i in range(3))

    def close(self):
        self.x11.XCloseDisplay(self.display)


def bind_keysyms(display, keysyms):
    """Gives each keysym a keycode of its own, once. xdotool types a character
    the keyboard map lacks by rebinding a spare keycode for each character,
    and each rebinding makes openbox grab every key binding again: after 86
    such characters it stays busy for some 20 s, holding the pointer (its
    click-to-focus grab) and the frame of a closed window on the screen."""
    x11, connection = base.open_x11(display)
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    x11.XDisplayKeycodes(connection, ctypes.byref(low), ctypes.byref(high))
    count = high.value - low.value + 1
    mapping = x11.XGetKeyboardMapping(connection, low.value, count, ctypes.byref(per))
    spare = [low.value + i for i in range(count) if not any(mapping[i * per.value + j] for j in range(per.value))]
    x11.XFree(mapping)
    assert len(spare) >= len(keysyms), "no spare keycodes"
    for code, keysym in zip(spare, keysyms):
        x11.XChangeKeyboardMapping(connection, code, 1, (ctypes.c_ulong * 1)(keysym), 1)
    x11.XSync(connection, 0)
    x11.XCloseDisplay(connection)


def is_button_blue(rgb):
    """The highlighted button of an alert (0x3c69aa, toned down a little)."""
    r, g, b = rgb
    return b > 140 and b > r + 50


class OnTheScreen(window_manager.UnderWindowManager):
    """What both cases read from the screen."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.pixels = Pixels(cls.env["DISPLAY"])

    @classmethod
    def tearDownClass(cls):
        cls.pixels.close()
        super().tearDownClass()

    def colour(self, cx, cy):
        """The mean colour of a 6x6 patch at a point of the desktop card."""
        x, y = self.at(cx, cy)
        return self.pixels.mean(x - 3, y - 3, 6, 6)

    def brightness(self, cx, cy):
        return sum(self.colour(cx, cy)) / 3

    def brightest(self, cx, cy, cw, ch):
        """The brightest channel of any pixel in an area of the card."""
        x, y = self.at(cx, cy)
        right, bottom = self.at(cx + cw, cy + ch)
        return max((max(p) for p in self.pixels.read(x, y, right - x, bottom - y)), default=0)

    def wait_for(self, condition, bound, what, every=0.1):
        """The time `condition`, asked `every` so many seconds, took to hold
        (bounded only against a hang)."""
        start = time.monotonic()
        while not condition():
            if time.monotonic() - start > bound:
                raise AssertionError("timed out waiting for " + what)
            time.sleep(every)
        return time.monotonic() - start


class ExportFailureMessage(OnTheScreen, unittest.TestCase):
    """An Export under a name too long for the file system, typed in the dialog."""
    DIALOG = "^Choose a file to save"
    # In the dialog's 600x500 window: the name box and the Save button.
    NAME_BOX, SAVE = (310, 437), (547, 476)
    # The failure message's only button, at the view's centre.
    OK = (CENTRE[0], CENTRE[1] + 60)

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        bind_keysyms(cls.env["DISPLAY"], [0x1000000 + ord(c) for c in set(TOO_LONG)])
        cls.work = os.path.join(base.HOME, "export-failure")
        cls.temporary = os.path.join(base.HOME, "export-failure-tmp")
        cls.env = dict(cls.env, TMPDIR=cls.temporary)
        cls.before = os.getcwd()

    def setUp(self):
        super().setUp()
        for folder in (self.work, self.temporary):
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
        # The dialog opens in the program's working folder.
        os.chdir(self.work)

    def tearDown(self):
        os.chdir(self.before)
        super().tearDown()

    def dialogs(self):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", self.DIALOG],
                              env=self.env, capture_output=True, text=True).stdout.split()

    def in_dialog(self, dialog, point):
        x, y, _, _ = self.place(dialog)
        return x + point[0], y + point[1]

    def message_up(self):
        return is_button_blue(self.colour(*self.OK))

    def export_too_long_a_name(self, save):
        """Opens Export, types the name into the dialog and saves it by
        `save` ("Return" or "click"): the time until the failure message
        shows where the dialog was."""
        self.click_until((960 + 20, 24 + 20), self.dialogs, "the Export dialog")
        dialog = self.dialogs()[0]
        self.xdo("mousemove", "--sync", *self.in_dialog(dialog, self.NAME_BOX))
        self.xdo("click", "--repeat", 3, "--delay", 60, 1)  # selects the name offered
        self.xdo("type", "--delay", 5, TOO_LONG)
        if save == "Return":
            self.xdo("key", "Return")
        else:
            self.xdo("mousemove", "--sync", *self.in_dialog(dialog, self.SAVE))
            self.xdo("click", 1)
        try:
            return self.wait_for(self.message_up, 60, "the failure message")
        except AssertionError as e:
            self.shot("standalone-export-failure-%s-no-message" % save.lower())
            raise AssertionError("%s (dialogs open: %s)" % (e, self.dialogs())) from None

    # Guards against the failure message after a name too long for the file
    # system: shown under the Export dialog's picture, or only after the
    # pointer moved, and deaf to keys (the window gave the keyboard focus
    # back to the Export button under the message: Escape did nothing and
    # Return exported again). Saved with Return or the Save button, the
    # message shows where the dialog was without any other input, nothing
    # is written, and Return, Escape or one click on OK closes it with no
    # new dialog. (The 5 s and two clicks first reported came from openbox,
    # busy with xdotool's per-character key rebinding: see bind_keysyms.)
    def test_the_failure_message_shows_at_once_and_closes_by_key_or_click(self):
        self.start()
        for save, close in (("Return", "Return"), ("click", "Escape"), ("Return", "click")):
            with self.subTest(save=save, close=close):
                shown_after = self.export_too_long_a_name(save)
                name = "standalone-export-failure-%s-%s" % (save.lower(), close.lower())
                self.shot(name)
                self.assertFalse(self.dialogs(), "the dialog is still open")
                self.assertEqual(os.listdir(self.work), [], "something was written")
                if close == "click":
                    self.click(*self.OK)
                else:
                    self.xdo("key", close)
                try:
                    self.wait_for(lambda: not self.message_up(), 10, "the message to close by " + close)
                except AssertionError as e:
                    self.shot(name + "-not-closed")
                    raise AssertionError("%s (the X focus on %s, the program's window %s)"
                                         % (e, self.focused(), self.window)) from None
                self.shot(name + "-closed")
                self.assertFalse(self.dialogs(), close + " opened the Export dialog again")
                self.assertEqual(os.listdir(self.temporary), [], "the export's temporary folder stays")
                print("%s: the message showed %.2f s after the save" % (name, shown_after), file=sys.stderr)
        self.close()


class FirstStartInstallQuestion(OnTheScreen, unittest.TestCase):
    """The first start of a program with no plug-in installed and no wave
    cache: the tables are generated behind the loading screen."""
    CACHE = os.path.join(base.HOME, ".config", "ZAL", "wavecache.dat")
    PLUGIN = os.path.join(base.HOME, ".vst3", "ZAL3.vst3")
    # The question's "Yes" (highlighted), left of the view's centre.
    YES = (CENTRE[0] - 80, CENTRE[1] + 60)
    # The loading screen's message: two lines above the spinner.
    MESSAGE = (CENTRE[0] - 300, CENTRE[1] - 86, 600, 52)
    # A white key of the on-screen keyboard, away from any panel: how much it is dimmed.
    KEY = (100, 950)

    def setUp(self):
        super().setUp()
        shutil.rmtree(self.PLUGIN, ignore_errors=True)
        # The shared cache stays untouched: only this HOME's link to it goes.
        self.link = os.readlink(self.CACHE) if os.path.islink(self.CACHE) else None
        if os.path.lexists(self.CACHE):
            os.remove(self.CACHE)
        os.mkfifo(self.CACHE)

    def tearDown(self):
        super().tearDown()
        if os.path.lexists(self.CACHE):
            os.remove(self.CACHE)
        if self.link:
            os.symlink(self.link, self.CACHE)
        os.makedirs(self.PLUGIN, exist_ok=True)

    def question_up(self):
        return is_button_blue(self.colour(*self.YES))

    def message_shown(self):
        """Light text in the message's rows over the dimmed card."""
        return self.brightest(*self.MESSAGE) > 180

    def end_the_cache_load(self):
        """Opens the pipe's other end and closes it empty: the load fails and
        the tables are generated, as with no cache at all."""
        end = time.monotonic() + 60
        while True:
            try:
                os.close(os.open(self.CACHE, os.O_WRONLY | os.O_NONBLOCK))
                return
            except OSError:  # no reader yet
                self.assertLess(time.monotonic(), end, "the program never opened the wave cache")
                time.sleep(0.05)

    # Guards against the plug-in install question opening over the loading
    # screen at a first start (at the editor's first tick), where it hid the
    # message that asks the player not to close the program while the wave
    # tables are generated. The cache is a pipe that holds the load for 3 s
    # (the question must not come), then fails it: the tables are generated
    # with the message showing and no question over it; once the screen has
    # gone (faded out) the question comes, over the card alone (dimmed once,
    # not twice), and Escape answers it.
    def test_the_install_question_waits_until_the_loading_screen_has_gone(self):
        self.start()
        held_from = time.monotonic()
        dim_under_the_screen = None
        while time.monotonic() - held_from < 3:
            self.assertFalse(self.question_up(), "the question opened over the loading screen")
            dim_under_the_screen = self.brightness(*self.KEY)
            time.sleep(0.05)
        self.shot("standalone-first-start-held")

        self.end_the_cache_load()
        self.wait_for(lambda: self.message_shown() or self.question_up(), 120, "the one-time set-up message")
        self.assertFalse(self.question_up(), "the question covers the one-time set-up message")
        self.shot("standalone-first-start-generating")

        seen = []

        def asked():
            # Read as soon as it shows: a loading screen that fades out under it dims the card more.
            seen[:] = [self.brightness(*self.KEY)] if self.question_up() else []
            return seen

        took = self.wait_for(asked, 600, "the install question after the loading", every=0.005)
        self.shot("standalone-first-start-question")
        self.assertAlmostEqual(seen[0], dim_under_the_screen, delta=8,
                               msg="the card is dimmed twice: the loading screen is still under the question")
        self.xdo("key", "Escape")  # "No"
        self.wait_for(lambda: not self.question_up(), 10, "Escape to answer the question")
        self.close()
        print("the question came %.1f s after the generation began" % took, file=sys.stderr)


if __name__ == "__main__":
    window_manager.PROGRAM = sys.argv[1]
    window_manager.IMAGES = sys.argv[2]
    os.makedirs(sys.argv[2], exist_ok=True)
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])

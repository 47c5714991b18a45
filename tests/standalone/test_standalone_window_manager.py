#!/usr/bin/env python3
"""The built standalone program under a window manager (openbox) on an X
server of its own, driven by the real pointer and keys (xdotool), as on a
player's desktop: where the window opens after it was moved, and the keys
after a row of a program list was dragged.
Usage: test_standalone_window_manager.py <program> <image dir>"""
import ctypes
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_standalone_program as base  # noqa: E402
import test_standalone_quit as quitting  # noqa: E402

PROGRAM = None
IMAGES = None
CARD_WIDTH, CARD_HEIGHT = 1752, 960


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class Screen:
    """The test's own connection: the window manager's arrival and the
    windows mapped over everything (a drag image)."""
    IS_VIEWABLE = 2

    def __init__(self, display):
        self.x11, self.display = base.open_x11(display)
        x11 = self.x11
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XGetSelectionOwner.restype = ctypes.c_ulong
        x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        # A window may go between the listing and the question: ignore X errors.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.ignore_errors = handler_type(lambda display, event: 0)
        x11.XSetErrorHandler.argtypes = [handler_type]
        x11.XSetErrorHandler(self.ignore_errors)

    def managed(self):
        return self.x11.XGetSelectionOwner(self.display, self.x11.XInternAtom(self.display, b"WM_S0", 0)) != 0

    def shown_over_everything(self):
        """The mapped override-redirect windows on the screen."""
        x11 = self.x11
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        x11.XSync(self.display, 0)
        if not x11.XQueryTree(self.display, x11.XDefaultRootWindow(self.display), ctypes.byref(root),
                              ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count)):
            return []
        found = []
        for i in range(count.value):
            a = XWindowAttributes()
            if x11.XGetWindowAttributes(self.display, children[i], ctypes.byref(a)) and a.override_redirect \
                    and a.map_state == self.IS_VIEWABLE:
                found.append(children[i])
        if children:
            x11.XFree(children)
        return found

    def close(self):
        self.x11.XCloseDisplay(self.display)


class StandaloneUnderWindowManager(base.DrivesTheProgram, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb, cls.env = base.start_xvfb()
        cls.screen = Screen(cls.env["DISPLAY"])
        cls.openbox = subprocess.Popen(["openbox", "--sm-disable"], env=cls.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        base.wait_until(cls.screen.managed, 60, "the window manager")
        cls.closer = quitting.WindowManagerStandIn(cls.env["DISPLAY"])
        # An installed plug-in: no installation question over the card.
        os.makedirs(os.path.join(base.HOME, ".vst3", "ZAL3.vst3"), exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.closer.disconnect()
        cls.screen.close()
        cls.openbox.terminate()
        cls.openbox.wait(10)
        cls.xvfb.terminate()
        cls.xvfb.wait(10)

    # --- driving the program -------------------------------------------------
    def windows(self):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^ZAL3$"], env=self.env,
                              capture_output=True, text=True).stdout.split()

    def place(self):
        """The window's client area on the screen: x, y, width, height
        (xdotool's geometry adds the frame's offset to a framed window's place)."""
        info = subprocess.run(["xwininfo", "-id", str(self.window)], env=self.env, capture_output=True,
                              text=True, check=True).stdout
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def framed(self):
        """True once the window manager has put its frame around the window."""
        r = subprocess.run(["xprop", "-id", str(self.window), "_NET_FRAME_EXTENTS"], env=self.env,
                           capture_output=True, text=True)
        return "=" in r.stdout

    def start(self):
        self.process = subprocess.Popen([PROGRAM], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True)
        found = []

        def shown():
            found[:] = self.windows()
            return self.process.poll() is not None or found

        base.wait_until(shown, 600, "the window")
        self.assertIsNone(self.process.poll(), "the program ended at start")
        self.window = int(found[0])
        base.wait_until(self.framed, 60, "the window manager's frame")

    def close(self):
        """The window's close button: the window manager asks the window to close."""
        self.closer.close_window(self.window)
        _, err = self.process.communicate(timeout=120)
        self.assertEqual(self.process.returncode, 0, err)
        self.process = None

    def at(self, cx, cy):
        """Screen position of a point of the desktop card."""
        x, y, w, h = self.place()
        scale = w / CARD_WIDTH
        return x + round(cx * scale), y + h - round(CARD_HEIGHT * scale) + round(cy * scale)

    def card_mean(self, cx, cy, cw, ch):
        """Mean brightness (0..1) of an area of the card as the screen shows it."""
        x, y, w, h = self.place()
        scale = w / CARD_WIDTH
        sx, sy = self.at(cx, cy)
        crop = "%dx%d+%d+%d" % (max(1, round(cw * scale)), max(1, round(ch * scale)), sx, sy)
        out = subprocess.run(["import", "-window", "root", "-crop", crop, "+repage", "-colorspace", "gray",
                              "-format", "%[fx:mean]", "info:"], env=self.env, capture_output=True, text=True)
        return float(out.stdout) if out.stdout else None

    def shot(self, name):
        subprocess.run(["import", "-window", "root", os.path.join(IMAGES, name + ".png")], env=self.env, check=True)

    def click(self, cx, cy):
        self.xdo("mousemove", "--sync", *self.at(cx, cy))
        self.xdo("click", 1)

    def list_open(self):
        """A program list's tab bar (light grey) covers the dark top of the card."""
        mean = self.card_mean(100, 56, 400, 32)
        return mean is not None and mean > 0.6

    def card_shown(self):
        mean = self.card_mean(100, 56, 400, 32)
        return mean is not None and mean < 0.4

    def click_until(self, point, shown, what, deadline=240):
        """Clicks until what the click opens shows: on a loaded machine the
        editor may not be there yet."""
        end = time.monotonic() + deadline
        while True:
            self.click(*point)
            try:
                base.wait_until(shown, 10, what)
                return
            except AssertionError:
                if time.monotonic() > end:
                    raise

    def focused(self):
        return subprocess.run(["xdotool", "getwindowfocus"], env=self.env, capture_output=True,
                              text=True).stdout.strip()

    def drag_row(self, source, target):
        """Drags a row of the list's table to another with the pointer and
        waits until the dragged row's image has gone."""
        def row(r):
            # Tab bar (48 deep) below the list's own top bar (48), then the table's header (40).
            return self.at(300, 48 + 48 + 40 + 40 * r + 20)
        start, end = row(source), row(target)
        before = set(self.screen.shown_over_everything())

        def dragged_image():
            return set(self.screen.shown_over_everything()) - before
        self.xdo("mousemove", "--sync", *start)
        self.xdo("mousedown", 1)
        for y in range(start[1], end[1] - 1, -6):
            self.xdo("mousemove", "--sync", end[0], y)
        self.xdo("mousemove", "--sync", *end)
        base.wait_until(dragged_image, 30, "the dragged row's image")
        self.shot("window-manager-dragging")
        self.xdo("mouseup", 1)
        base.wait_until(lambda: not dragged_image(), 30, "the dragged row's image to go")

    # --- the tests -----------------------------------------------------------
    # Guards against Escape, the arrows and Return doing nothing after a row
    # of a program list was dragged and released: the drag image took the X
    # input focus, and when it went the window did not get it back.
    def test_escape_closes_a_list_after_a_drag(self):
        # The program browser (BROWSE) and the list a program is written to.
        lists = {"browser": (712 + 56, 24 + 20), "write list": (1016 + 20, 24 + 20)}
        self.start()
        for name, button in lists.items():
            with self.subTest(list=name):
                self.click_until(button, self.list_open, "the list")
                self.drag_row(8, 5)
                base.wait_until(lambda: self.focused() == str(self.window), 20,
                                "the window to have the input focus again")
                self.xdo("key", "Escape")
                try:
                    base.wait_until(self.card_shown, 20, "Escape to close the list")
                finally:
                    self.shot("window-manager-%s-after-escape" % name.replace(" ", "-"))
                    if not self.card_shown():  # the list's own close button, for the next case
                        self.click_until((24, 24), self.card_shown, "the list to close")
        self.close()

    # Guards against the window opening lower and further right at each start
    # (by the window manager's title bar and border): the settings keep the
    # client area's place and the start put the frame there.
    def test_opens_where_it_was_moved_to(self):
        # The size it opens at, and one the window is given by another client.
        for size in (None, (900, 520)):
            with self.subTest(size=size):
                self.setUp()
                self.start()
                if size is not None:
                    self.xdo("windowsize", self.window, *size)
                    base.wait_until(lambda: self.place()[2] == size[0], 30, "the new size")
                x, y, w, h = self.place()
                # The title bar, halfway along, dragged by the pointer.
                grab = (x + w // 2, y - 10)
                self.xdo("mousemove", "--sync", *grab)
                self.xdo("mousedown", 1)
                for step in range(1, 11):
                    # Left and down, clear of the screen's edges (where openbox holds a window back).
                    self.xdo("mousemove", "--sync", grab[0] - 10 * step, grab[1] + 11 * step)
                self.xdo("mouseup", 1)
                base.wait_until(lambda: self.place()[:2] != (x, y), 30, "the window to move")
                moved = self.place()
                self.close()
                for start in range(1, 4):
                    self.start()
                    self.assertEqual(self.place()[:2], moved[:2], "start %d" % start)
                    self.shot("window-manager-start-%d-%s" % (start, "default" if size is None else "%dx%d" % size))
                    self.close()


if __name__ == "__main__":
    PROGRAM = sys.argv[1]
    IMAGES = sys.argv[2]
    os.makedirs(IMAGES, exist_ok=True)
    unittest.main(argv=[sys.argv[0], "-v"])

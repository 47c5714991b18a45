#!/usr/bin/env python3
"""The built standalone program under a window manager (openbox) on an X
server of its own, driven by the real pointer and keys (xdotool), as on a
player's desktop, on a large screen and a laptop's: where the window opens
after it was moved, maximized or closed by a hang-up, how small its frame's
corner can make it after each path that writes its size hints, and the keys
after a row of a program list was dragged.
Usage: test_standalone_window_manager.py <program> <image dir>"""
import ctypes
import os
import select
import signal
import shutil
import subprocess
import sys
import threading
import time
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_standalone_program as base  # noqa: E402
import test_standalone_quit as quitting  # noqa: E402
import test_standalone_views as views  # noqa: E402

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

    def send_configure_notice(self, window, place):
        """A configure notice as a window manager sends one: `window`'s
        client area at `place` (x, y, width, height on the screen)."""
        x11 = self.x11
        notice = XConfigureEventUnion()
        c = notice.xconfigure
        c.type, c.send_event, c.event, c.window = self.CONFIGURE_NOTIFY, 1, window, window
        c.x, c.y, c.width, c.height = place
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(XConfigureEventUnion)]
        x11.XSendEvent(self.display, window, 0, self.STRUCTURE_NOTIFY_MASK, ctypes.byref(notice))
        x11.XSync(self.display, 0)

    CONFIGURE_NOTIFY = 22
    STRUCTURE_NOTIFY_MASK = 1 << 17

    def close(self):
        self.x11.XCloseDisplay(self.display)


class XConfigureEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("above", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


class XConfigureEventUnion(ctypes.Union):
    _fields_ = [("xconfigure", XConfigureEvent), ("pad", ctypes.c_long * 24)]


class XSizeHints(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_long)] + [(name, ctypes.c_int) for name in (
        "x", "y", "width", "height", "min_width", "min_height", "max_width", "max_height", "width_inc",
        "height_inc", "min_aspect_x", "min_aspect_y", "max_aspect_x", "max_aspect_y", "base_width",
        "base_height", "win_gravity")]


class XPropertyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("atom", ctypes.c_ulong),
                ("time", ctypes.c_ulong), ("state", ctypes.c_int)]


class XPropertyEventUnion(ctypes.Union):
    _fields_ = [("xproperty", XPropertyEvent), ("pad", ctypes.c_long * 24)]


class SizeHintsWatch:
    """Every value a window's size hints take, read at once at each change by
    a connection of its own, as a window manager reads them: (smallest size
    or None, base size or None, proportions given)."""
    P_MIN_SIZE, P_ASPECT, P_BASE_SIZE = 1 << 4, 1 << 7, 1 << 8
    PROPERTY_NOTIFY, PROPERTY_CHANGE_MASK, XA_WM_NORMAL_HINTS = 28, 1 << 22, 40

    def __init__(self, display, window):
        self.x11, self.display = base.open_x11(display)
        x11 = self.x11
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XGetWMNormalHints.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XSizeHints),
                                          ctypes.POINTER(ctypes.c_long)]
        x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XPropertyEventUnion)]
        # The window goes at the program's end: ignore X errors.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.ignore_errors = handler_type(lambda display, event: 0)
        x11.XSetErrorHandler.argtypes = [handler_type]
        x11.XSetErrorHandler(self.ignore_errors)
        self.window = window
        self.readings = []
        self.lock = threading.Lock()
        self.stopping = False
        x11.XSelectInput(self.display, window, self.PROPERTY_CHANGE_MASK)
        x11.XSync(self.display, 0)
        self.read()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def read(self):
        hints, supplied = XSizeHints(), ctypes.c_long()
        if not self.x11.XGetWMNormalHints(self.display, self.window, ctypes.byref(hints), ctypes.byref(supplied)):
            hints = XSizeHints()
        reading = ((hints.min_width, hints.min_height) if hints.flags & self.P_MIN_SIZE else None,
                   (hints.base_width, hints.base_height) if hints.flags & self.P_BASE_SIZE else None,
                   bool(hints.flags & self.P_ASPECT))
        with self.lock:
            self.readings.append(reading)

    def run(self):
        connection = self.x11.XConnectionNumber(self.display)
        event = XPropertyEventUnion()
        while not self.stopping:
            if not self.x11.XPending(self.display):
                select.select([connection], [], [], 0.1)
                continue
            self.x11.XNextEvent(self.display, ctypes.byref(event))
            if event.xproperty.type == self.PROPERTY_NOTIFY and event.xproperty.atom == self.XA_WM_NORMAL_HINTS:
                self.read()

    def take(self):
        """The readings since the last take."""
        with self.lock:
            readings, self.readings = self.readings, []
        return readings

    def close(self):
        self.stopping = True
        self.thread.join()
        self.x11.XCloseDisplay(self.display)


class Desktop:
    """An X server of SIZE pixels of its own under openbox."""

    def __init__(self, size):
        self.size = tuple(int(v) for v in size.split("x"))
        self.xvfb, self.env = base.start_xvfb(size)
        self.screen = Screen(self.env["DISPLAY"])
        self.openbox = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        base.wait_until(self.screen.managed, 60, "the window manager")
        self.closer = quitting.WindowManagerStandIn(self.env["DISPLAY"])

    def close(self):
        self.closer.disconnect()
        self.screen.close()
        self.openbox.terminate()
        self.openbox.wait(10)
        self.xvfb.terminate()
        self.xvfb.wait(10)


class UnderWindowManager(base.DrivesTheProgram):
    """The program on a screen of SCREEN pixels under openbox."""
    SCREEN = "1920x1200"
    BANK = os.path.join(base.HOME, ".config", "ZAL", "Default.zalpresets")
    # The card's smallest size (half the desktop card) with JUCE's bar over it
    # ("Audio input is muted", 30 pixels: the program has inputs and outputs).
    SMALLEST = (CARD_WIDTH // 2, CARD_HEIGHT // 2 + 30)

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop(cls.SCREEN)
        cls.env, cls.screen, cls.closer = cls.desktop.env, cls.desktop.screen, cls.desktop.closer
        # An installed plug-in: no installation question over the card.
        os.makedirs(os.path.join(base.HOME, ".vst3", "ZAL3.vst3"), exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def use_desktop(self, desktop):
        """Drives the program on `desktop` from now on (the class's own: None)."""
        self.on = desktop or type(self).desktop
        self.env, self.screen, self.closer = self.on.env, self.on.screen, self.on.closer

    def screen_size(self):
        return getattr(self, "on", type(self).desktop).size

    def setUp(self):
        super().setUp()
        # The bank of the case before (a case may leave a folder in its place).
        if os.path.isdir(self.BANK):
            shutil.rmtree(self.BANK)
        elif os.path.exists(self.BANK):
            os.remove(self.BANK)

    # --- driving the program -------------------------------------------------
    def windows(self):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^ZAL3$"], env=self.env,
                              capture_output=True, text=True).stdout.split()

    def place(self, window=None):
        """The window's client area on the screen: x, y, width, height
        (xdotool's geometry adds the frame's offset to a framed window's place)."""
        info = subprocess.run(["xwininfo", "-id", str(window or self.window)], env=self.env, capture_output=True,
                              text=True, check=True).stdout
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def framed(self):
        """True once the window manager has put its frame around the window."""
        r = subprocess.run(["xprop", "-id", str(self.window), "_NET_FRAME_EXTENTS"], env=self.env,
                           capture_output=True, text=True)
        return "=" in r.stdout

    def start(self, watch_hints=False):
        """Starts the program and waits for its framed window; with
        `watch_hints`, self.hints_watch reads its size hints from the moment
        the window shows."""
        self.process = subprocess.Popen([PROGRAM], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        text=True)
        found = []

        def shown():
            found[:] = self.windows()
            return self.process.poll() is not None or found

        base.wait_until(shown, 600, "the window")
        self.assertIsNone(self.process.poll(), "the program ended at start")
        self.window = int(found[0])
        if watch_hints:
            self.hints_watch = SizeHintsWatch(self.env["DISPLAY"], self.window)
            self.addCleanup(self.hints_watch.close)
        base.wait_until(self.framed, 60, "the window manager's frame")

    def close(self, how=None):
        """The window's close button (the window manager asks the window to
        close), or a signal."""
        if how is None:
            self.closer.close_window(self.window)
        else:
            self.process.send_signal(how)
        _, err = self.process.communicate(timeout=120)
        self.assertEqual(self.process.returncode, 0, err)
        self.process = None

    def frame_extents(self):
        """The frame's left, right, top and bottom around the client area."""
        out = subprocess.run(["xprop", "-id", str(self.window), "_NET_FRAME_EXTENTS"], env=self.env,
                             capture_output=True, text=True).stdout
        return tuple(int(v) for v in out.split("=")[1].split(","))

    def maximized(self):
        out = subprocess.run(["xprop", "-id", str(self.window), "_NET_WM_STATE"], env=self.env,
                             capture_output=True, text=True).stdout
        return "_NET_WM_STATE_MAXIMIZED_VERT" in out

    def drag(self, grab, by, step=10):
        """A press at `grab`, the pointer moved by `by` in steps of `step` pixels, a release."""
        self.xdo("mousemove", "--sync", *grab)
        self.xdo("mousedown", 1)
        steps = max(1, max(abs(by[0]), abs(by[1])) // step)
        for step in range(1, steps + 1):
            self.xdo("mousemove", "--sync", grab[0] + by[0] * step // steps, grab[1] + by[1] * step // steps)
        self.xdo("mouseup", 1)

    def title_bar(self):
        """A point of the title bar, halfway along."""
        x, y, w, h = self.place()
        return x + w // 2, y - self.frame_extents()[2] // 2

    def move_frame_to(self, target):
        """Drags the window by its title bar until its frame's top left is at `target`."""
        x, y, w, h = self.place()
        left, _, top, _ = self.frame_extents()
        self.drag(self.title_bar(), (target[0] - (x - left), target[1] - (y - top)))
        base.wait_until(lambda: self.place()[:2] != (x, y), 30, "the window to move")
        return self.place()

    def reopens_where_moved(self, size, target, name):
        """Start, give the window `size` (None: the size it opens at), move it
        by its title bar to `target` (or where `target` of the frame's place
        says), close; each of two starts after shows it there."""
        self.setUp()
        self.start()
        if size is not None:
            before = self.place()
            self.xdo("windowsize", self.window, *size)
            base.wait_until(lambda: self.place()[2:] != before[2:], 30, "the new size")
        if callable(target):
            x, y, _, _ = self.place()
            left, _, top, _ = self.frame_extents()
            target = target(x - left, y - top)
        moved = self.move_frame_to(target)
        self.shot("window-manager-%s-moved" % name)
        self.close()
        for start in range(1, 3):
            self.start()
            self.settles_at(moved)
            self.shot("window-manager-%s-start-%d" % (name, start))
            self.assertEqual(self.place(), moved, "start %d" % start)
            self.close()

    def frame(self):
        """The frame's place and size: x, y, width, height."""
        x, y, w, h = self.place()
        left, right, top, bottom = self.frame_extents()
        return x - left, y - top, w + left + right, h + top + bottom

    def nearest_whole(self, place, size):
        """Where a frame of `size` left at `place` is whole on the screen
        after the least move."""
        screen = self.screen_size()
        return tuple(max(0, min(place[i], screen[i] - size[i])) for i in (0, 1))

    def assert_whole(self, what):
        x, y, w, h = self.frame()
        screen_width, screen_height = self.screen_size()
        self.assertTrue(x >= 0 and y >= 0 and x + w <= screen_width and y + h <= screen_height,
                        "%s: the frame %dx%d at (%d,%d) is not whole on %dx%d"
                        % (what, w, h, x, y, screen_width, screen_height))

    def settles_at(self, place):
        """Waits for the window to show at `place`: the card takes its stored
        size at its first tick after the start. The caller's comparison says
        what came instead."""
        try:
            base.wait_until(lambda: self.place() == place, 20, "the window at %s" % (place,))
        except AssertionError:
            pass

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

    def alert_open(self):
        """An alert darkens the list's light tab bar."""
        mean = self.card_mean(100, 56, 400, 32)
        return mean is not None and 0.05 < mean < 0.3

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

    def maximize_and_restore(self, name):
        """Three maximize and restore cycles by the title bar, then a quit while
        maximized: each restore and the next start give the size and place before."""
        self.start()
        before = self.place()
        screen_width, screen_height = (int(v) for v in self.SCREEN.split("x"))

        def double_click_title_bar():
            self.xdo("mousemove", "--sync", *self.title_bar())
            self.xdo("click", "--repeat", 2, "--delay", 60, 1)

        def maximize():
            double_click_title_bar()
            base.wait_until(lambda: self.maximized() and self.place()[2] == screen_width, 30, "the maximized window")

        for cycle in range(1, 4):
            maximize()
            x, y, w, h = self.place()
            self.shot("window-manager-%s-maximized-%d" % (name, cycle))
            self.assertLessEqual(y + h, screen_height, "cycle %d: the maximized window reaches off the screen" % cycle)
            double_click_title_bar()
            base.wait_until(lambda: not self.maximized(), 30, "the window to be restored")
            self.settles_at(before)
            self.shot("window-manager-%s-restored-%d" % (name, cycle))
            self.assertEqual(self.place(), before, "cycle %d" % cycle)
        maximize()
        self.close()
        self.start()
        self.settles_at(before)
        self.shot("window-manager-%s-start-after-maximized" % name)
        self.assertEqual(self.place(), before, "the start after a quit while maximized")
        self.close()

    def corner_drag_stops_at_the_smallest_size(self, name):
        """Drags the frame's lower right corner toward 400x250."""
        x, y, w, h = self.place()
        _, right, _, bottom = self.frame_extents()
        corner = (x + w + right - 2, y + h + bottom - 2)
        self.drag(corner, (400 - w, 250 - h))
        base.wait_until(lambda: self.place()[2] < w, 30, "the window to shrink")
        self.shot(name)
        self.assertEqual(self.place()[2:], self.SMALLEST)

    # JUCE frees a window's paint buffer after 3 s without painting; its next
    # paint then gives the window its bounds, and writes its size hints, again.
    JUCE_PAINT_BUFFER_KEPT_S = 3.0

    def smallest_holds(self, path, bar=True, view=(CARD_WIDTH // 2, CARD_HEIGHT // 2)):
        """After `path`: a corner drag inward ends at the view's smallest size
        `view` (the card's, by default) with JUCE's bar over it, or without,
        and the hints say that size; and every value the hints took since the
        last check, as the window manager could read it, said the smallest
        size and proportions of the view shown (this one, or the one before)."""
        shown = {view, getattr(self, "view_before", view)}
        self.view_before = view
        smallest = (view[0], view[1] + (30 if bar else 0))
        hints = ["program specified minimum size: %d by %d" % smallest,
                 "program specified base size: 0 by %d" % (smallest[1] - view[1])]
        x, y, w, h = self.place()
        _, right, _, bottom = self.frame_extents()
        self.drag((x + w + right - 2, y + h + bottom - 2), (400 - w, 250 - h), step=40)

        def settled():
            return self.place()[2:] == smallest and all(line in self.size_hints() for line in hints)
        try:
            base.wait_until(settled, 20, "the smallest window after %s" % path)
        except AssertionError:
            pass
        self.shot("window-manager-%s-smallest-after-%s" % (self.SCREEN, path.replace(" ", "-")))
        self.assertEqual(self.place()[2:], smallest, "after " + path)
        for line in hints:
            self.assertIn(line, self.size_hints(), "after " + path)

        def card_rule(reading):
            minimum, base_size, aspect = reading
            return minimum is not None and base_size is not None and aspect and base_size[0] == 0 \
                and base_size[1] in (0, 30) and (minimum[0], minimum[1] - base_size[1]) in shown
        wrong = [r for r in self.hints_watch.take() if not card_rule(r)]
        self.assertEqual(wrong, [], "after %s the window manager could read other size hints "
                                    "(smallest size, base size, proportions)" % path)

    def device_dialogs(self):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Audio/MIDI Settings$"],
                              env=self.env, capture_output=True, text=True).stdout.split()

    def switch_muted_input_bar(self):
        """JUCE's "Mute audio input" switched in the device dialog, opened from
        the open settings page: its bar over the card goes or comes."""
        height = self.place()[3]
        # The settings page's "Open Audio and MIDI Setup..." (the page draws at
        # twice its size from the card's top left).
        self.click_until((2 * (32 + 124), 2 * (72 + 12)), self.device_dialogs, "the device dialog")
        dialog = int(self.device_dialogs()[0])
        x, y, _, _ = self.place(dialog)
        # The switch is a row (24 pixels) tall, half a row down, from 35 % of the dialog's 500 pixels.
        self.xdo("mousemove", "--sync", x + 175 + 30, y + 12 + 12)
        self.xdo("click", 1)
        base.wait_until(lambda: self.place()[3] != height, 30, "the bar over the card to come or go")
        self.closer.close_window(dialog)
        base.wait_until(lambda: not self.device_dialogs(), 30, "the device dialog to close")

    def every_path_keeps_the_smallest_size(self):
        """Each path that writes the window's size hints, then a corner drag inward."""
        self.start(watch_hints=True)
        self.smallest_holds("start")

        # A paint after an idle spell, then another client's size change.
        time.sleep(self.JUCE_PAINT_BUFFER_KEPT_S + 0.5)
        self.hints_watch.take()
        self.xdo("mousemove", "--sync", *self.at(712 + 56, 24 + 20))  # over BROWSE: it paints
        try:
            base.wait_until(lambda: self.hints_watch.readings, 10, "the hints written at the paint")
        except AssertionError:
            pass
        self.xdo("windowsize", self.window, 600, 300)
        self.smallest_holds("a paint after an idle spell and a size change by another client")

        # Each View Size pick from the smallest window; Tiny leaves its size.
        self.open_view_sizes()
        smallest = self.place()[2:]
        for step, key in (("Large", "Up"), ("Medium", "Up"), ("Small", "Up"), ("Tiny", "Up"), ("Small", "Down")):
            self.xdo("key", key)
            if step != "Tiny":
                base.wait_until(lambda: self.place()[2:] != smallest, 30, "the %s window" % step)
            self.smallest_holds("the %s pick" % step)

        # The muted-input bar hidden, then shown again.
        self.switch_muted_input_bar()
        self.smallest_holds("the muted-input bar hidden", bar=False)
        self.switch_muted_input_bar()
        self.smallest_holds("the muted-input bar shown")

        # Maximized by the title bar, then restored.
        for maximize in (True, False):
            self.xdo("mousemove", "--sync", *self.title_bar())
            self.xdo("click", "--repeat", 2, "--delay", 60, 1)
            base.wait_until(lambda: self.maximized() == maximize, 30, "the window maximized or restored")
        self.smallest_holds("a maximize and restore")

        # The settings page's "Switch to Mobile View": the compact view's
        # smallest size is its own.
        before = self.place()[2:]
        self.click(2 * (592 + 124), 2 * (200 + 12))
        base.wait_until(lambda: self.place()[2:] != before, 30, "the compact view")
        self.smallest_holds("the switch to the compact view", view=(568, 320))
        self.close()

    def size_hints(self):
        """What the window tells its window manager of its sizes (xprop's words)."""
        return subprocess.run(["xprop", "-id", str(self.window), "WM_NORMAL_HINTS"], env=self.env,
                              capture_output=True, text=True).stdout

    def saved_place(self):
        values = {v.get("name"): v.get("val") for v in ET.parse(base.SETTINGS).getroot().iter("VALUE")}
        return int(values["windowX"]), int(values["windowY"])

    def save_place(self, place):
        """The frame's place in the settings, as a quit elsewhere left it."""
        tree = ET.parse(base.SETTINGS)
        for value in tree.getroot().iter("VALUE"):
            if value.get("name") in ("windowX", "windowY"):
                value.set("val", str(place[0] if value.get("name") == "windowX" else place[1]))
        tree.write(base.SETTINGS)

    def open_view_sizes(self):
        """Opens the settings page and gives its View Size box the keys."""
        self.focus_view_sizes(settings=(1128 + 20, 24 + 20))

    def focus_view_sizes(self, settings=None):
        """Gives the settings page's View Size box the keys (its menu opened
        and closed), after a click on `settings` when the page is not open."""
        box = (2 * (680 + 80), 2 * (160 + 12))
        before = set(self.screen.shown_over_everything())

        def menu():
            return set(self.screen.shown_over_everything()) - before
        end = time.monotonic() + 240
        while True:
            # On a loaded machine the editor may not be there yet.
            if settings is not None:
                self.click(*settings)
            self.click(*box)
            try:
                base.wait_until(menu, 10, "the View Size menu")
                break
            except AssertionError:
                if time.monotonic() > end:
                    self.shot("window-manager-view-size-menu-missing")
                    raise AssertionError("no View Size menu: window at %s, focus %s, shown over everything %s"
                                         % (self.place(), self.focused(), self.screen.shown_over_everything()))
        self.xdo("key", "Escape")
        base.wait_until(lambda: not menu(), 20, "the menu to close")

    def notice_of_the_same_place_leaves_a_menu_open(self):
        """After a move by the title bar to the screen's lower right, the View
        Size menu stays open at openbox's notice that the window is where it
        is, and closes at a notice of another place."""
        self.start()
        self.open_view_sizes()
        _, _, w, h = self.frame()
        screen = self.screen_size()
        self.move_frame_to((screen[0] - w, screen[1] - h))
        box = (2 * (680 + 80), 2 * (160 + 12))
        before = set(self.screen.shown_over_everything())

        def menu():
            return set(self.screen.shown_over_everything()) - before
        self.click_until(box, menu, "the View Size menu")
        place = self.place()
        self.screen.send_configure_notice(self.window, place)
        time.sleep(1)
        self.shot("window-manager-%s-menu-after-a-notice-of-the-same-place" % self.SCREEN)
        self.assertTrue(menu(), "the notice of the same place closed the menu")
        self.screen.send_configure_notice(self.window, (place[0] + 40,) + place[1:])
        base.wait_until(lambda: not menu(), 20, "a notice of another place to close the menu")
        self.close()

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



class StandaloneUnderWindowManager(UnderWindowManager, unittest.TestCase):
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
    # (by the window manager's title bar and border), and against a place
    # kept on screen with the size the window had before the card took its
    # own: a 900-pixel window left at the lower right opened where a
    # 1460-pixel one would fit.
    def test_opens_where_it_was_moved_to(self):
        cases = {
            # The size it opens at, moved left and down clear of the screen's
            # edges (where openbox holds a window back).
            "default": (None, lambda x, y: (x - 100, y + 110)),
            # A size another client gives it (of the card's proportions:
            # another comes back as the card's own, a few pixels narrower),
            # moved to the lower right.
            "900x523-lower-right": ((900, 523), lambda x, y: (980, 570)),
        }
        for name, (size, target) in cases.items():
            with self.subTest(case=name):
                self.reopens_where_moved(size, target, name)

    # Guards against a window that answered its window manager's maximize
    # with a size of its own: restored, it came back at the maximized size,
    # or larger than the screen, or at the first size, by turns.
    def test_maximize_and_restore_keep_the_size(self):
        self.maximize_and_restore("large")

    # Guards against the frame's corner making the window smaller than the
    # card, which was then cut off at the right and bottom.
    def test_a_corner_drag_stops_at_the_cards_smallest_size(self):
        self.start()
        self.corner_drag_stops_at_the_smallest_size("window-manager-corner-drag")
        self.close()

    # Guards against the window going below the card's smallest size (the
    # keyboard row cut off): JUCE wrote the window's size hints without a
    # smallest size at each change of its bounds and at its first paint after
    # an idle spell, and a window left smaller than the card and the bar over
    # it took the bar's height for the card's.
    def test_every_path_keeps_the_smallest_size(self):
        self.every_path_keeps_the_smallest_size()

    # Guards against a closed terminal (SIGHUP) ending the program with
    # nothing saved: the next start showed the first program at the first place.
    def test_a_hang_up_keeps_the_place_and_the_program(self):
        self.start()
        x, y, _, _ = self.place()
        left, _, top, _ = self.frame_extents()
        moved = self.move_frame_to((x - left - 100, y - top + 110))
        # The sixth program of the bank, picked in the browser.
        self.click_until((712 + 56, 24 + 20), self.list_open, "the program browser")
        self.click(300, 48 + 48 + 40 + 40 * 5 + 20)
        self.xdo("key", "Return")
        base.wait_until(self.card_shown, 30, "the browser to close")
        self.close(signal.SIGHUP)
        self.assertEqual(views.program_index(base.saved_state()), 5)
        self.start()
        self.settles_at(moved)
        self.shot("window-manager-start-after-hang-up")
        self.assertEqual(self.place(), moved)
        self.close()
        self.assertEqual(views.program_index(base.saved_state()), 5, "the next start shows the picked program")

    # Guards against the list taking the keyboard from the alert a drop
    # opened (saving the bank failed): Escape then closed the list, and the
    # alert stayed with no key reaching it.
    def test_escape_closes_the_alert_of_a_failed_bank_save(self):
        # A folder where the bank's file goes: no save can replace it.
        os.makedirs(os.path.join(self.BANK, "in the way"))
        self.start()
        self.click_until((712 + 56, 24 + 20), self.list_open, "the program browser")
        self.drag_row(8, 5)
        base.wait_until(self.alert_open, 30, "the alert of the failed save")
        base.wait_until(lambda: self.focused() == str(self.window), 20, "the window to have the input focus again")
        self.shot("window-manager-failed-save-alert")
        self.xdo("key", "Escape")
        try:
            base.wait_until(self.list_open, 20, "Escape to close the alert (and only the alert)")
        finally:
            self.shot("window-manager-failed-save-after-escape")
        self.close()

    # Guards against menus that close as they open: openbox tells the
    # window it is where it was at each click (JUCE asks to be activated),
    # and on a busy machine that notice came after the menu the click opened;
    # JUCE took it for a drag of the title bar and closed the menu, click
    # after click. A real move still closes it.
    def test_a_notice_of_the_same_place_leaves_a_menu_open(self):
        self.notice_of_the_same_place_leaves_a_menu_open()


class StandaloneOnALaptopScreen(UnderWindowManager, unittest.TestCase):
    SCREEN = "1366x768"

    # Guards against the place being lost on a laptop's screen: the window
    # reopened in the corner (the place kept on screen with the size the
    # window had before the card took its own), at its first size and smaller.
    def test_opens_where_it_was_moved_to(self):
        for size in (None, (894, 520)):
            name = "laptop-%s" % ("default" if size is None else "%dx%d" % size)
            with self.subTest(case=name):
                self.reopens_where_moved(size, (26, 41), name)

    # Guards against a maximized laptop window restored larger than before
    # (1312x749 for 1197x686).
    def test_maximize_and_restore_keep_the_size(self):
        self.maximize_and_restore("laptop")

    # Guards against a window left where a larger screen or another display
    # was opening partly off the screen: its place was kept whenever its
    # title bar showed (the close button off the screen), only a corner was
    # made to show, and the place was chosen with a size other than the one
    # the window takes at start.
    def test_opens_whole_where_another_screen_left_it(self):
        large = Desktop("1920x1200")
        try:
            self.use_desktop(large)
            self.start()
            _, _, w, h = self.frame()
            self.move_frame_to((1920 - w, 1200 - h))
            self.shot("window-manager-left-at-the-lower-right-of-1920x1200")
            self.close()
        finally:
            self.use_desktop(None)
            large.close()
        # Left at the lower right (1460x830 there), or dragged further off;
        # and small on a display left of this one, since unplugged.
        cases = {"lower-right": (self.saved_place(), None), "1720-1100": ((1720, 1100), None),
                 "left-display": ((-1000, 100), "Tiny")}
        for name, (left_at, size) in cases.items():
            with self.subTest(case=name):
                if size is not None:
                    self.start()
                    self.open_view_sizes()
                    for _ in range(4):  # Huge to Tiny
                        self.xdo("key", "Up")
                    base.wait_until(lambda: self.place()[2:] == self.SMALLEST, 30, "the Tiny window")
                    self.close()
                self.save_place(left_at)
                for start in range(1, 3):
                    self.start()
                    expected = lambda: self.nearest_whole(left_at, self.frame()[2:])  # noqa: E731
                    try:
                        base.wait_until(lambda: self.frame()[:2] == expected(), 20, "the window whole")
                    except AssertionError:
                        pass
                    self.shot("window-manager-laptop-left-%s-start-%d" % (name, start))
                    self.assert_whole("start %d" % start)
                    self.assertEqual(self.frame()[:2], expected(), "start %d: not the least move" % start)
                    if size is not None:
                        self.assertEqual(self.place()[2:], self.SMALLEST, "start %d" % start)
                    self.close()

    # Guards against the window manager's smallest size and proportions
    # arriving only after the window was first resized (JUCE's 1x1 smallest
    # size replaced them): a corner drag right after a start went below the
    # card's smallest size.
    def test_a_corner_drag_right_after_a_start_stops_at_the_smallest_size(self):
        for attempt in range(1, 4):
            with self.subTest(attempt=attempt):
                self.setUp()
                self.start()
                smallest = "program specified minimum size: %d by %d" % self.SMALLEST
                try:
                    base.wait_until(lambda: smallest in self.size_hints(), 5, "the smallest size in the hints")
                except AssertionError:
                    pass
                self.assertIn(smallest, self.size_hints())
                self.assertIn("program specified minimum aspect ratio", self.size_hints())
                self.corner_drag_stops_at_the_smallest_size("window-manager-laptop-corner-drag-%d" % attempt)
                self.close()

    # As on the large screen: each pick there fits the laptop's screen.
    def test_every_path_keeps_the_smallest_size(self):
        self.every_path_keeps_the_smallest_size()

    # As on the large screen.
    def test_a_notice_of_the_same_place_leaves_a_menu_open(self):
        self.notice_of_the_same_place_leaves_a_menu_open()

    # Guards against View Size picks past a laptop's screen (Large 1401x798,
    # Huge 1460x830) and a window moved to the screen's top left at a pick,
    # even one that made it smaller.
    def test_view_size_picks_keep_the_frame_whole_and_in_place(self):
        self.start()
        opened = self.place()[2:]
        self.assert_whole("the start")
        smallest_steps = {"Tiny": self.SMALLEST, "Small": (1168, 640 + 30)}
        steps = ["Tiny", "Small", "Medium", "Large", "Huge"]
        self.open_view_sizes()

        def pick(step, key):
            before = self.frame()
            self.xdo("key", key)
            size = smallest_steps.get(step, opened)
            left, right, top, bottom = self.frame_extents()
            place = self.nearest_whole(before[:2], (size[0] + left + right, size[1] + top + bottom))
            try:
                base.wait_until(lambda: self.frame()[:2] == place and self.place()[2:] == size, 20,
                                "the %s window" % step)
            except AssertionError:
                pass
            self.shot("window-manager-laptop-view-size-%s" % step)
            self.assert_whole(step)
            self.assertEqual(self.place()[2:], size, step)
            self.assertEqual(self.frame()[:2], place, "%s: not left in place, or moved more than needed" % step)

        # Down from Huge, then up again from the lower right, then down once more.
        for step in reversed(steps[:-1]):
            pick(step, "Up")
        _, _, w, h = self.frame()
        self.move_frame_to((1366 - w, 768 - h))
        self.focus_view_sizes()
        for step in steps[1:]:
            pick(step, "Down")
        for step in reversed(steps[:-1]):
            pick(step, "Up")
        self.close()


if __name__ == "__main__":
    PROGRAM = sys.argv[1]
    IMAGES = sys.argv[2]
    os.makedirs(IMAGES, exist_ok=True)
    # Test names after the arguments pick cases (a run by hand).
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])

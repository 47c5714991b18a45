#!/usr/bin/env python3
"""The built standalone program under an X server of its own and no audio
device: start, window, quit, saved state, the hand-over of a program file
from a later launch, a start with no display and a window made too small
with no window manager to stop it. Usage: test_standalone_program.py <program> [screenshot]"""
import contextlib
import ctypes
import ctypes.util
import hashlib
import os
import secrets
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time
import unittest
import xml.etree.ElementTree as ET

PROGRAM = None
SCREENSHOT = None
# The library that holds the program's main thread on SIGUSR2 (MainThreadHold.cpp).
MAIN_THREAD_HOLD = os.environ.get("ZAL_TEST_MAIN_THREAD_HOLD")
LIBC = ctypes.CDLL(None, use_errno=True)
HOME = os.environ["HOME"]
SETTINGS = os.path.join(HOME, ".ZAL3", "ZAL3.settings")
USER_SETTINGS = os.path.join(HOME, ".config", "TORVELD", "ZAL_Settings.xml")
WORK = os.path.join(HOME, "standalone-test")
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def decode_juce_base64(text):
    """MemoryBlock::toBase64Encoding: "<size>." then 6-bit groups, least significant first."""
    size, _, chars = text.partition(".")
    value = 0
    for i, c in enumerate(chars):
        value |= JUCE_BASE64.index(c) << (6 * i)
    size = int(size)
    return (value & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def saved_state():
    """The program state XML inside the saved "filterState" chunk."""
    root = ET.parse(SETTINGS).getroot()
    values = {v.get("name"): v.get("val") for v in root.iter("VALUE")}
    chunk = decode_juce_base64(values["filterState"])
    magic = int.from_bytes(chunk[0:4], "little")
    length = int.from_bytes(chunk[4:8], "little")
    assert magic == 0x21324356, "not a JUCE binary XML chunk: %x" % magic
    text = chunk[8:8 + length].split(b"\0")[0]
    return ET.fromstring(text)


def program_name(state):
    return state.find("CurrentProgram/ZALProgram/Name").text


def caught_signals(pid):
    """The signals a process has a handler for (SigCgt in /proc); none once it has ended."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    mask = int(line.split()[1], 16)
                    return {n for n in range(1, 65) if mask & (1 << (n - 1))}
    except FileNotFoundError:
        pass
    return set()


class BusyCores:
    """A busy loop on every core, as a loaded machine has: started by the
    test and ended by it, each by its own process id."""

    def __enter__(self):
        self.loops = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(os.cpu_count() or 1)]
        return self

    def __exit__(self, *exc):
        for loop in self.loops:
            loop.kill()
            loop.wait()


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def start_xvfb(screen="1920x1200", auth=None):
    """An X server of our own on a free display: no neighbour's server can end the test.
    With `auth`, an authority file, it lets in only clients that know its cookie.
    Returns the server process and an environment that points at it."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", screen + "x24",
                             "-nolisten", "tcp"] + (["-auth", auth] if auth else []), pass_fds=[write],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        display = f.readline().strip()
    if not display:
        raise RuntimeError("Xvfb did not start")
    return xvfb, dict(os.environ, DISPLAY=":" + display)


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


def open_x11(display):
    """libX11 and a connection of the test's own to `display`."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    for name in ("XFlush", "XPending", "XCloseDisplay"):
        getattr(x11, name).argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError("cannot open " + display)
    return x11, connection


class TopLevelMaps:
    """Counts the top-level windows mapped on a display from now on (not the
    override-redirect ones: menus, tooltips)."""
    MAP_NOTIFY, SUBSTRUCTURE_NOTIFY_MASK = 19, 1 << 19

    def __init__(self, display):
        self.x11, self.display = open_x11(display)
        x11 = self.x11
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XSelectInput(self.display, x11.XDefaultRootWindow(self.display), self.SUBSTRUCTURE_NOTIFY_MASK)
        x11.XSync(self.display, 0)  # selected before anything is started
        self.mapped = []

    def read(self):
        self.x11.XSync(self.display, 0)
        event = XEvent()
        while self.x11.XPending(self.display):
            self.x11.XNextEvent(self.display, ctypes.byref(event))
            if event.xmap.type == self.MAP_NOTIFY and not event.xmap.override_redirect:
                self.mapped.append(event.xmap.window)
        return self.mapped

    def close(self):
        self.x11.XCloseDisplay(self.display)


class DrivesTheProgram:
    """What the tests that drive one running program share: a fresh start for
    each case (each subtest may call setUp too), the program ended after it,
    and xdotool on the test's own display (self.env)."""

    def setUp(self):
        # No program left from a failed case, which would take the next start
        # over as the running instance, and no settings, so each start is a first.
        self.end_program()
        for path in (SETTINGS, USER_SETTINGS):
            if os.path.exists(path):
                os.remove(path)

    def tearDown(self):
        self.end_program()

    def end_program(self):
        process, self.process = getattr(self, "process", None), None
        if process is not None and process.poll() is None:
            process.kill()
            process.communicate()

    def xdo(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, text=True,
                              check=True).stdout

    def question_shows_at(self, x, y):
        """Whether the installation question's "Yes", highlighted blue, is at
        screen point x, y (the loading screen darkens the card as the question
        does, so its colour tells them apart)."""
        out = subprocess.run(["import", "-window", "root", "-crop", "6x6+%d+%d" % (x - 3, y - 3), "+repage",
                              "-format", "%[fx:255*mean.r] %[fx:255*mean.b]", "info:"], env=self.env,
                             capture_output=True, text=True).stdout.split()
        return len(out) == 2 and float(out[1]) > 140 and float(out[1]) > float(out[0]) + 50


class StandaloneProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb, cls.env = start_xvfb()
        os.makedirs(WORK, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait(10)

    def setUp(self):
        if os.path.exists(SETTINGS):
            os.remove(SETTINGS)
        self.running = None
        self.others = []

    def tearDown(self):
        for process in self.others:
            if process.poll() is None:
                process.kill()
                process.wait()

    def windows(self):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^ZAL3$"], env=self.env,
                           capture_output=True, text=True)
        return r.stdout.split()

    def start(self):
        self.running = self.launch()

    def launch(self, env=None, prefix=()):
        """Starts an instance and waits for its own window."""
        before = set(self.windows())
        process = subprocess.Popen([*prefix, PROGRAM], env=env or self.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        self.others.append(process)
        wait_until(lambda: process.poll() is not None or set(self.windows()) - before, 300, "the window")
        if process.poll() is not None:
            self.fail("the program ended at start: " + process.stderr.read())
        return process

    def quit(self, process=None, how=(signal.SIGINT,), gap=0):
        # Ctrl+C in a terminal: JUCE's quit, the same shutdown as closing the window.
        process = process or self.running
        for i, each in enumerate(how):
            if i:
                time.sleep(gap)
            process.send_signal(each)
        out, err = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 0, err)
        return err

    def other_home(self, name, owner=None):
        """A fresh HOME linking to the shared wave cache (building it takes minutes)."""
        home = os.path.join(WORK, name)
        shutil.rmtree(home, ignore_errors=True)
        cache = os.path.join(HOME, ".config", "ZAL", "wavecache.dat")
        os.makedirs(os.path.join(home, ".config", "ZAL"))
        if os.path.exists(cache):
            os.symlink(os.path.realpath(cache), os.path.join(home, ".config", "ZAL", "wavecache.dat"))
        if owner is not None:
            for folder, _, files in os.walk(home):
                for entry in [folder] + [os.path.join(folder, f) for f in files]:
                    os.chown(entry, owner, owner, follow_symlinks=False)
        return home

    def later_launch(self, *args):
        return subprocess.run([PROGRAM, *args], env=self.env, capture_output=True, text=True, timeout=60)

    def exported_program(self, file_name, program):
        """A program file with the saved state of a start and quit, renamed."""
        self.start()
        self.quit()
        exported = saved_state()
        exported.find("CurrentProgram/ZALProgram/Name").text = program
        return self.program_file(file_name, ET.tostring(exported, encoding="unicode"))

    def program_file(self, name, text):
        path = os.path.join(WORK, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    # Guards against the program not starting without a sound card, showing
    # no window, not quitting, or not leaving a state it can load again; and
    # against a start that flashes up a window and replaces it (the title bar
    # change made a new window).
    def test_starts_shows_its_window_quits_and_saves_state(self):
        maps = TopLevelMaps(self.env["DISPLAY"])
        self.addCleanup(maps.close)
        self.start()
        self.assertEqual(len(self.windows()), 1)
        time.sleep(2)
        self.assertEqual(maps.read(), [int(self.windows()[0])], "windows mapped at start")
        # The product editor at its largest desktop step (JUCE's generic
        # editor would be far smaller).
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.windows()[0]], env=self.env,
                                  capture_output=True, text=True).stdout
        size = dict(line.split("=") for line in geometry.split())
        self.assertEqual(int(size["WIDTH"]), 1460)
        self.assertGreaterEqual(int(size["HEIGHT"]), 800)
        if SCREENSHOT:
            time.sleep(2)  # the editor paints after the window maps
            subprocess.run(["import", "-window", "root", SCREENSHOT], env=self.env, check=True)
        self.quit()
        state = saved_state()
        self.assertEqual(state.tag, "ZALState")
        self.assertTrue(program_name(state))
        self.assertIsNotNone(state.find("CurrentProgram/FXProgram"))

    # Guards against a later launch opening a second window, or its program
    # file not reaching the running instance; and against a missing or
    # malformed file changing the sound without saying why.
    def test_later_launch_hands_over_its_program_file(self):
        good = self.exported_program("My Lead.zalprog", "Handed Over")
        bad = self.program_file("broken.zalprog", "<ZALState><CurrentProgram>")
        missing = os.path.join(WORK, "no such program.zalprog")

        self.start()
        for path, why in ((missing, "file not found"), (bad, "not loaded")):
            r = self.later_launch(path)
            self.assertNotEqual(r.returncode, 0, path)
            self.assertIn(path, r.stderr)
            self.assertIn(why, r.stderr)
        r = self.later_launch('"%s"' % good)  # quotes as a shell link on Windows passes them
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(len(self.windows()), 1)
        r = self.later_launch()  # no file: nothing to load, still one window, and it says why
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("already running for this user", r.stderr)
        self.assertEqual(len(self.windows()), 1)
        self.quit()
        self.assertEqual(program_name(saved_state()), "Handed Over")

    # Guards against a file that hangs or crashes JUCE's XML parser keeping
    # the program from starting (and every host from loading the plug-in):
    # in the Sounds folder a processing instruction before text loops it and
    # 200,000 levels behind a quote in a closing tag overflow its stack; the
    # program's own settings file is read by JUCE's properties file, and its
    # values written back as text by JUCE's single-line writer, which crashes
    # on an element that follows a text. The program starts without reading
    # the Sounds folder (its list reads it when it shows) and keeps the
    # settings aside.
    def test_hostile_files_are_skipped_at_start(self):
        home = self.other_home("hostile-files")
        sounds = os.path.join(home, "Documents", "ZAL", "Sounds")
        os.makedirs(sounds)
        files = {"loop.xml": "<r><?p?>x</r>", "deep.xml": '<r><q></q"' + "<a>" * 200000 + '"></r>'}
        for name, text in files.items():
            with open(os.path.join(sounds, name), "w") as f:
                f.write(text)
        os.makedirs(os.path.join(home, ".ZAL3"))
        with open(os.path.join(home, ".ZAL3", "ZAL3.settings"), "w") as f:
            f.write("<PROPERTIES><?p?>x</PROPERTIES>")

        err = self.quit(self.launch(env=dict(self.env, HOME=home)))
        for name in files:
            self.assertNotIn(os.path.join(sounds, name), err)
        self.assertIn("moved aside", err)
        self.assertTrue(os.path.exists(os.path.join(home, ".ZAL3", "ZAL3 (unreadable).settings")))

        with open(os.path.join(home, ".ZAL3", "ZAL3.settings"), "w") as f:
            f.write('<PROPERTIES><VALUE name="audioSetup"><DEVICESETUP>x<a><b/></a></DEVICESETUP></VALUE></PROPERTIES>')
        err = self.quit(self.launch(env=dict(self.env, HOME=home)))
        self.assertIn("text beside elements", err)
        self.assertTrue(os.path.exists(os.path.join(home, ".ZAL3", "ZAL3 (unreadable)(2).settings")))

    def answered(self, launched):
        """Once the running program has answered a later launch (its message
        loop hands the answer over): the seconds since `launched`, and the
        CPU seconds its main thread has spent, which a loaded machine changes
        far less."""
        r = self.later_launch(os.path.join(WORK, "no such program.zalprog"))
        self.assertIn("file not found", r.stderr)
        wall = time.monotonic() - launched
        with open("/proc/%d/task/%d/stat" % (self.running.pid, self.running.pid)) as f:
            fields = f.read().rpartition(")")[2].split()
        return wall, (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    # Guards against a settings file that JUCE's parser or writer crashes or
    # hangs on: JUCE's PropertiesFile read the file again after our reader, its
    # single-line writer turned each value's element into text, the audio
    # set-up was read with JUCE's parser and every value parsed again at each
    # save. A control byte (raw or &#1;) before an element in a value crashed
    # each start, as did an audio set-up of 200,000 nested elements; one with
    # a processing instruction looped before the window showed; the nested
    # value under another key crashed each quit with nothing saved; 1.28 M
    # references took 22.7 s before the window answered. Each file: the
    # program starts and answers (its main thread spends less than 2 s more
    # than with clean settings), quits with exit 0 and its settings saved,
    # twice in a row; an audio set-up our reader refuses is dropped and said
    # so, the rest kept.
    def test_hostile_settings_files(self):
        deep = "<a>" * 200000 + "</a>" * 200000

        def escaped(xml):
            return xml.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")
        set_up = ('<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="No Such Device" audioDeviceRate="44100">%s'
                  '<MIDIINPUT name="No Such Keyboard" identifier="x"/></DEVICESETUP>')
        # Each: the VALUE elements, and what the saved file holds for
        # audioSetup (None: none) and for lastStateFile (None: as written).
        cases = {
            "clean": ("", None, None),
            "a control byte before an element in a value":
                ('<VALUE name="audioSetup">%s</VALUE>' % (set_up % "\x01"), "No Such Device", None),
            "&#1; before an element in a value":
                ('<VALUE name="audioSetup">%s</VALUE>' % (set_up % "&#1;"), "No Such Device", None),
            "&#1; before an element in a value's text":
                ('<VALUE name="audioSetup" val="%s"/>' % escaped(set_up % "&#1;").replace("&amp;#1;", "&#1;"),
                 "No Such Device", None),
            "an audio set-up of 200,000 nested elements":
                ('<VALUE name="audioSetup" val="%s"/>' % escaped(deep), None, None),
            "an audio set-up with a processing instruction":
                ('<VALUE name="audioSetup" val="%s"/>' % escaped("<r><?p?>x</r>"), None, None),
            "200,000 nested elements under another key":
                ('<VALUE name="lastStateFile" val="%s"/>' % escaped(deep), None, deep),
            "1.28 M references in a value":
                ('<VALUE name="lastStateFile" val="%s"/>' % ("&#x41;" * 1280000), None, "A" * 1280000),
        }
        baseline = 0.0
        for name, (values, device, other) in cases.items():
            with self.subTest(settings=name):
                self.tearDown()  # no instance of the case before stays
                text = ('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="windowX" val="40"/>\n'
                        '  <VALUE name="windowY" val="30"/>\n  %s\n</PROPERTIES>\n' % values)
                os.makedirs(os.path.dirname(SETTINGS), exist_ok=True)
                with open(SETTINGS, "w") as f:
                    f.write(text)
                for start in range(2):
                    launched = time.monotonic()
                    self.start()
                    wall, cpu = self.answered(launched)
                    err = self.quit()
                    if name == "clean":
                        baseline = max(baseline, cpu)
                    else:
                        self.assertLess(cpu, baseline + 2.0, "start %d: answered after %.1f s, %.1f s of CPU; a clean "
                                        "start %.1f s of CPU" % (start, wall, cpu, baseline))
                    dropped = start == 0 and "audioSetup" in values and device is None
                    self.assertEqual("audio set-up is not used" in err, dropped, err[-3000:])
                    root = ET.parse(SETTINGS).getroot()
                    saved = {v.get("name"): v.get("val") for v in root.iter("VALUE")}
                    self.assertIn("filterState", saved, "start %d: no state saved" % start)
                    self.assertEqual((saved["windowX"], saved["windowY"]), ("40", "30"), "the rest is kept")
                    if device is None:
                        self.assertFalse(saved.get("audioSetup"), "start %d" % start)
                    else:
                        self.assertIn('audioOutputDeviceName="%s"' % device, saved.get("audioSetup", ""))
                        self.assertIn('MIDIINPUT name="No Such Keyboard"', saved.get("audioSetup", ""))
                    self.assertEqual(saved.get("lastStateFile"), other)

    # Guards against a second quit signal ending the program by the signal's
    # default action while the quit the first asked for runs: the handler went
    # back to the default as the application object went, with JUCE's
    # shutdown and the process's exit still ahead (exit -15: 1 of 6 at 0.2 s
    # on a loaded machine, 2 of 8 at 1.5 s under the address sanitizer, the
    # state saved each time). The process waits up to 3 s at its very end,
    # after main has returned, so that a later signal lands in its last
    # moments; "at the end" sends the second once it waits there. With the
    # cores idle and with each one busy.
    def test_a_second_quit_signal_never_ends_the_program(self):
        changed = self.exported_program("Before The Signals.zalprog", "Before The Signals")
        for loaded, seconds in ((False, (0.2, 1.5, "at the end")), (True, (0.2, 1.5))):
            with BusyCores() if loaded else contextlib.nullcontext():
                for second in seconds:
                    with self.subTest(loaded=loaded, second=second):
                        self.tearDown()  # no instance of the case before stays
                        os.remove(SETTINGS)
                        hold = "60000" if second == "at the end" else "3000"
                        process = self.launch(env=dict(self.env, LD_PRELOAD=MAIN_THREAD_HOLD, ZAL_TEST_HOLD_EXIT=hold))
                        r = self.later_launch(changed)
                        self.assertEqual(r.returncode, 0, r.stderr)
                        lines, held = [], threading.Event()

                        def read_errors(stream=process.stderr, lines=lines, held=held):
                            for line in stream:
                                lines.append(line)
                                if "test: exit held" in line:
                                    held.set()
                        reader = threading.Thread(target=read_errors, daemon=True)
                        reader.start()
                        process.send_signal(signal.SIGTERM)
                        if second == "at the end":
                            self.assertTrue(held.wait(120), "the process never reached its end: " + "".join(lines))
                        else:
                            time.sleep(second)
                        if process.poll() is None:
                            process.send_signal(signal.SIGTERM)
                        code = process.wait(120)
                        reader.join(10)
                        process.stdout.close()
                        process.stderr.close()
                        self.assertEqual(code, 0, "".join(lines)[-3000:])
                        if second == "at the end":
                            self.assertIn("test: a signal was handled at exit\n", lines)
                        self.assertEqual(program_name(saved_state()), "Before The Signals")

    # Guards against SIGTERM (a desktop's logout, `kill`) or SIGHUP (the
    # terminal closed) ending the program without its quit: no settings
    # written, so the next start brought back the program of the clean quit
    # before; and against a second signal while the message loop runs (it
    # quits already) ending the program before the quit has written anything.
    def test_quit_signals_quit_as_ctrl_c(self):
        cases = {
            "SIGTERM": ((signal.SIGTERM,), 0),
            "SIGHUP": ((signal.SIGHUP,), 0),
            "two SIGTERMs 20 ms apart": ((signal.SIGTERM, signal.SIGTERM), 0.02),
            "two SIGHUPs 1 ms apart": ((signal.SIGHUP, signal.SIGHUP), 0.001),
        }
        for name, (signals, gap) in cases.items():
            with self.subTest(signals=name):
                self.tearDown()  # no instance of the case before stays
                self.setUp()
                changed = self.exported_program("Before The Signal.zalprog", "Before The Signal")
                self.start()
                r = self.later_launch(changed)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.quit(how=signals, gap=gap)
                self.assertEqual(program_name(saved_state()), "Before The Signal")
                values = {v.get("name") for v in ET.parse(SETTINGS).getroot().iter("VALUE")}
                self.assertTrue({"windowX", "windowY"} <= values, values)
                self.start()
                self.quit()
                self.assertEqual(program_name(saved_state()), "Before The Signal", "the next start shows that program")

    # Guards against a logout waiting for SIGKILL: with the message loop
    # blocked the quit a SIGTERM asks for cannot run, so a later SIGTERM ends
    # the program; and against one sooner than 3 s after the first ending it
    # (it is taken for the same request).
    def test_a_later_sigterm_ends_a_blocked_program(self):
        process = self.launch(env=dict(self.env, LD_PRELOAD=MAIN_THREAD_HOLD))
        held = threading.Event()

        def read_errors():
            for line in process.stderr:
                if "the main thread is held" in line:
                    held.set()
        threading.Thread(target=read_errors, daemon=True).start()
        self.assertIn(signal.SIGTERM, caught_signals(process.pid), "no SIGTERM handler")
        LIBC.tgkill(process.pid, process.pid, signal.SIGUSR2)
        self.assertTrue(held.wait(60), "the main thread was never held")
        first = time.monotonic()
        while process.poll() is None and time.monotonic() < first + 60:
            process.send_signal(signal.SIGTERM)
            time.sleep(0.25)
        ended = time.monotonic()
        self.assertEqual(process.wait(60), -signal.SIGTERM)
        self.assertGreaterEqual(ended - first, 3.0, "a SIGTERM within 3 s of the first ended the program")

    # Guards against one instance per machine (a lock in the shared temporary
    # folder): the same user with another HOME was turned away with no word.
    def test_another_home_runs_its_own_instance(self):
        self.start()
        other = self.launch(env=dict(self.env, HOME=self.other_home("second-home")))
        self.assertEqual(len(self.windows()), 2)
        self.quit(other)
        self.quit()

    # Guards against a second user being refused by the first user's lock,
    # whichever of them starts first.
    @unittest.skipUnless(os.geteuid() == 0, "needs root to run as a second user")
    def test_another_user_runs_its_own_instance(self):
        nobody = 65534
        home = self.other_home("nobody-home", owner=nobody)
        as_nobody = dict(env=dict(self.env, HOME=home),
                         prefix=("setpriv", "--reuid=%d" % nobody, "--regid=%d" % nobody, "--clear-groups"))
        for nobody_first in (False, True):
            with self.subTest(nobody_first=nobody_first):
                first = self.launch(**as_nobody) if nobody_first else self.launch()
                second = self.launch() if nobody_first else self.launch(**as_nobody)
                self.assertEqual(len(self.windows()), 2)
                self.quit(second)
                self.quit(first)

    # Guards against a refused launch that ends without saying why.
    def test_refused_launch_says_why(self):
        self.start()
        r = self.later_launch()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("ZAL3 is already running for this user", r.stderr)
        self.assertEqual(len(self.windows()), 1)
        self.quit()

    def home_files(self):
        """Every file of the player's under HOME (not the test's own folder,
        not the instance lock): size, time and content."""
        files = {}
        for folder, dirs, names in os.walk(HOME):
            dirs[:] = [d for d in dirs if os.path.join(folder, d) != WORK]
            for name in names:
                path = os.path.join(folder, name)
                if name != "ZAL3.lock" and os.path.isfile(path):
                    with open(path, "rb") as f:
                        files[path] = (os.stat(path).st_mtime_ns, hashlib.sha256(f.read()).hexdigest())
        return files

    # Guards against a start without a display ending in a crash (a null X
    # connection in JUCE's window, exit 139) instead of saying why, and
    # against such a start touching the player's state or settings. An unset
    # DISPLAY names no display: JUCE's guess, ":0.0", may be another's.
    def test_without_a_display_it_says_so_and_touches_nothing(self):
        # A server that lets in only clients with its cookie (a wildcard entry).
        auth = os.path.join(WORK, "server.auth")
        with open(auth, "wb") as f:
            f.write(struct.pack(">H", 0xFFFF))
            for field in (b"", b"", b"MIT-MAGIC-COOKIE-1", secrets.token_bytes(16)):
                f.write(struct.pack(">H", len(field)) + field)
        refusing, refusing_env = start_xvfb(auth=auth)
        self.addCleanup(refusing.wait, 10)
        self.addCleanup(refusing.terminate)
        no_display = {k: v for k, v in self.env.items() if k != "DISPLAY"}
        cases = {
            "no DISPLAY": (no_display, "DISPLAY is not set"),
            "an empty DISPLAY": (dict(self.env, DISPLAY=""), "DISPLAY is not set"),
            "a display that turns it away": (dict(refusing_env, XAUTHORITY=os.path.join(WORK, "no-such-authority")),
                                             "cannot be opened"),
            "no display name": (dict(self.env, DISPLAY="no display here"), "cannot be opened"),
        }
        self.start()
        self.quit()
        before = self.home_files()
        self.assertIn(SETTINGS, before)
        for name, (env, why) in cases.items():
            with self.subTest(case=name):
                r = subprocess.run([PROGRAM], env=env, capture_output=True, text=True, timeout=120)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn("ZAL3 needs a display to show its window", r.stderr)
                self.assertIn(why, r.stderr)
                self.assertEqual(self.home_files(), before, "the player's files were touched")

    # Guards against a window made smaller than the card with JUCE's bar over
    # it, by a desktop with no window manager or one that does not keep the
    # smallest size: the card kept its smallest size inside the smaller
    # window, cut off at the bottom, and the window took the bar's height for
    # the card's, so it stayed that small.
    def test_a_window_made_too_small_grows_to_the_cards_smallest_size(self):
        smallest = (876, 480 + 30)
        self.start()
        window = self.windows()[0]

        def size():
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.env,
                                      capture_output=True, text=True).stdout
            values = dict(line.split("=") for line in geometry.split())
            return int(values["WIDTH"]), int(values["HEIGHT"])
        for asked in ((876, 510), (876, 480), (600, 300), (876, 300), (1000, 480)):
            with self.subTest(asked=asked):
                subprocess.run(["xdotool", "windowsize", window, *map(str, asked)], env=self.env, check=True)
                try:
                    wait_until(lambda: all(now >= least for now, least in zip(size(), smallest)), 20,
                               "the window at the card's smallest size or larger")
                except AssertionError:
                    pass
                self.assertGreaterEqual(size()[0], smallest[0], asked)
                self.assertGreaterEqual(size()[1], smallest[1], asked)
        self.quit()

    # Guards against the window creeping on each start (it was centred, or
    # moved by half a size change): it opens where it was.
    def test_opens_where_it_was(self):
        self.start()
        self.quit()
        tree = ET.parse(SETTINGS)
        for value in tree.getroot().iter("VALUE"):
            if value.get("name") in ("windowX", "windowY"):
                value.set("val", "40" if value.get("name") == "windowX" else "30")
        tree.write(SETTINGS)
        for start in range(2):
            self.start()
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.windows()[0]], env=self.env,
                                      capture_output=True, text=True).stdout
            place = dict(line.split("=") for line in geometry.split())
            self.assertEqual((int(place["X"]), int(place["Y"])), (40, 30), "start %d" % start)
            self.quit()
            values = {v.get("name"): v.get("val") for v in ET.parse(SETTINGS).getroot().iter("VALUE")}
            self.assertEqual((values["windowX"], values["windowY"]), ("40", "30"))


if __name__ == "__main__":
    PROGRAM = sys.argv[1]
    SCREENSHOT = sys.argv[2] if len(sys.argv) > 2 else None
    # Test names after the arguments pick cases (a run by hand).
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])

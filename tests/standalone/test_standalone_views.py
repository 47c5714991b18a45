#!/usr/bin/env python3
"""The standalone program's editor driven by real mouse and key events (xdotool)
under an X server of its own: the program browser, a knob, the language in
the settings and the state kept across a restart; and the editor's CPU use, idle and with a key of
the on-screen keyboard held. Usage: test_standalone_views.py <program> <image dir>"""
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
IMAGES = None
CARD_WIDTH, CARD_HEIGHT = 1752, 960


def parameter(state, identifier):
    """A synthesizer parameter of a program state, by identifier."""
    return float(state.find("CurrentProgram/ZALProgram/Parameters/" + identifier).text)


def program_index(state):
    node = state.find("ProgramIndex")
    return int(node.text) if node is not None else None


class StandaloneViews(base.DrivesTheProgram, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb, cls.env = base.start_xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait(10)

    # --- driving the program -------------------------------------------------
    def window(self):
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^ZAL3$"], env=self.env,
                             capture_output=True, text=True).stdout.split()
        return ids[0] if ids else None

    def start(self):
        self.process = subprocess.Popen([PROGRAM], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True)
        base.wait_until(lambda: self.process.poll() is not None or self.window(), 300, "the window")
        self.assertIsNone(self.process.poll(), "the program ended at start")
        geometry = dict(line.split("=") for line in self.xdo("getwindowgeometry", "--shell", self.window()).split())
        x, y, w, h = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        # The editor fills the window's width and sits below the title bar.
        self.scale = w / CARD_WIDTH
        self.origin = (x, y + h - round(CARD_HEIGHT * self.scale))
        # The installation question comes once the loading screen has gone
        # (no plug-in is installed here): answer "No".
        base.wait_until(self.question_shows, 120, "the installation question")
        self.click(CARD_WIDTH // 2 + 80, CARD_HEIGHT // 2 + 60)
        base.wait_until(lambda: not self.question_shows(), 30, "the question to go")

    def question_shows(self):
        return self.question_shows_at(*self.at(CARD_WIDTH // 2 - 80, CARD_HEIGHT // 2 + 60))

    def quit(self):
        self.process.send_signal(signal.SIGINT)
        _, err = self.process.communicate(timeout=60)
        self.assertEqual(self.process.returncode, 0, err)
        self.process = None

    def at(self, cx, cy):
        """Screen position of a point of the desktop card."""
        return (self.origin[0] + round(cx * self.scale), self.origin[1] + round(cy * self.scale))

    def click(self, cx, cy, repeat=1):
        sx, sy = self.at(cx, cy)
        self.xdo("mousemove", "--sync", sx, sy)
        self.xdo("click", "--repeat", repeat, "--delay", 80, 1)
        time.sleep(0.6)

    def drag(self, cx, cy, dy):
        sx, sy = self.at(cx, cy)
        self.xdo("mousemove", "--sync", sx, sy)
        self.xdo("mousedown", 1)
        for step in range(1, 11):
            self.xdo("mousemove", "--sync", sx, sy + dy * step // 10)
            time.sleep(0.03)
        self.xdo("mouseup", 1)
        time.sleep(0.6)

    def shot(self, name):
        path = os.path.join(IMAGES, name + ".png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        return path

    def mean(self, image, cx, cy, cw, ch):
        """Mean brightness (0..1) of an area of the card in a screenshot."""
        sx, sy = self.at(cx, cy)
        w, h = max(1, round(cw * self.scale)), max(1, round(ch * self.scale))
        out = subprocess.run(["convert", image, "-crop", "%dx%d+%d+%d" % (w, h, sx, sy), "+repage",
                              "-colorspace", "gray", "-format", "%[fx:mean]", "info:"],
                             capture_output=True, text=True, check=True).stdout
        return float(out)

    # --- the tests -----------------------------------------------------------
    # Guards against a browser that does not open from the program display's
    # button, a picked program that does not become the sound, a knob that
    # does not reach the program or show the modified marker, and state lost
    # across a restart.
    def test_browse_pick_turn_restart(self):
        self.start()
        before = self.shot("standalone-views-start")
        self.click(712 + 56, 24 + 20)  # BROWSE, beside the program display
        browser = self.shot("standalone-views-browser")
        self.assertNotAlmostEqual(self.mean(before, 0, 100, 1752, 700), self.mean(browser, 0, 100, 1752, 700), 2,
                                  "the browser covers the card")
        # Preset tab: tab bar 48 and header 40 from y 48, rows of 40; program 5's name cell.
        self.click(200, 48 + 48 + 40 + 5 * 40 + 20, repeat=2)
        picked = self.shot("standalone-views-picked")
        # The marker area left of the number is blank for an unmodified program.
        blank = self.mean(picked, 138, 28, 16, 32)

        # LEVEL (parameter 129): drag down.
        self.drag(1624 + 28, 40 + 28, 60)
        turned = self.shot("standalone-views-turned")
        self.assertGreater(self.mean(turned, 138, 28, 16, 32), blank + 0.01, "the modified marker appears")

        # Settings: the desktop page draws at twice its own size from the card's
        # top left; its language box is at (680, 104, 160, 24) of the page.
        english = self.shot("standalone-views-english")
        self.click(1128 + 20, 24 + 20)
        self.shot("standalone-views-settings")
        self.click(2 * (680 + 80), 2 * (104 + 12))  # opens the box's menu
        self.xdo("key", "Escape")  # closes it; the box keeps the focus
        for _ in range(3):  # System Default, English, Japanese: down to the last
            self.xdo("key", "Down")
            time.sleep(0.3)
        self.shot("standalone-views-settings-ja")
        self.click(2 * (8 + 12), 2 * (8 + 12))  # the page's close button
        self.quit()
        settings = ET.parse(base.USER_SETTINGS).getroot()
        values = {v.get("name"): v.get("val") for v in settings.iter("VALUE")}
        self.assertEqual(values.get("Language"), "ja", "the language was not saved")

        state = base.saved_state()
        self.assertEqual(program_index(state), 5)
        level = parameter(state, "MasterLevel")
        self.assertLess(level, 10.0, "the knob turned the level down")
        name = base.program_name(state)

        # The page says a restart applies the language: the views' texts are
        # Japanese after it (the EQ LOW caption over its knob reads otherwise).
        self.start()
        japanese = self.shot("standalone-views-restarted")
        self.assertNotAlmostEqual(self.mean(english, 1344, 8, 72, 24), self.mean(japanese, 1344, 8, 72, 24), 3,
                                  "the texts change to Japanese")
        self.quit()
        state = base.saved_state()
        self.assertEqual(program_index(state), 5)
        self.assertEqual(base.program_name(state), name)
        self.assertAlmostEqual(parameter(state, "MasterLevel"), level, 3)

    # The editor's cost: CPU of the whole program and of its message thread
    # (the main thread), idle and with a key of the on-screen keyboard held.
    def test_cpu_with_the_editor_open(self):
        self.start()
        time.sleep(2)

        def cpu(seconds):
            def ticks(path):
                with open(path) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                return int(fields[11]) + int(fields[12])
            pid = self.process.pid
            t0 = time.monotonic()
            all0, main0 = ticks("/proc/%d/stat" % pid), ticks("/proc/%d/task/%d/stat" % (pid, pid))
            time.sleep(seconds)
            all1, main1 = ticks("/proc/%d/stat" % pid), ticks("/proc/%d/task/%d/stat" % (pid, pid))
            hz = os.sysconf("SC_CLK_TCK")
            elapsed = time.monotonic() - t0
            return 100.0 * (all1 - all0) / hz / elapsed, 100.0 * (main1 - main0) / hz / elapsed

        idle = cpu(10)
        sx, sy = self.at(48 + 300, 896 + 50)  # a white key
        self.xdo("mousemove", "--sync", sx, sy)
        self.xdo("mousedown", 1)
        try:
            playing = cpu(10)
            self.shot("standalone-views-playing")
        finally:
            self.xdo("mouseup", 1)
        self.quit()
        print("\nCPU with the editor open (percent of one core): idle %.1f (message thread %.1f), "
              "key held %.1f (message thread %.1f)" % (idle[0], idle[1], playing[0], playing[1]), file=sys.stderr)
        self.assertLess(idle[1], 10.0, "an idle editor keeps the message thread busy")


if __name__ == "__main__":
    PROGRAM = sys.argv[1]
    IMAGES = sys.argv[2]
    os.makedirs(IMAGES, exist_ok=True)
    unittest.main(argv=[sys.argv[0], "-v"])

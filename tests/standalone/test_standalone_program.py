#!/usr/bin/env python3
"""The built standalone program under an X server of its own and no audio
device: start, window, quit, saved state, and the hand-over of a program file
from a later launch. Usage: test_standalone_program.py <program> [screenshot]"""
import os
import signal
import subprocess
import sys
import time
import unittest
import xml.etree.ElementTree as ET

PROGRAM = None
SCREENSHOT = None
HOME = os.environ["HOME"]
SETTINGS = os.path.join(HOME, ".ZAL3", "ZAL3.settings")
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


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


class StandaloneProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # An X server of our own on a free display: no neighbour's server can end the test.
        read, write = os.pipe()
        cls.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x900x24",
                                     "-nolisten", "tcp"], pass_fds=[write],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            display = f.readline().strip()
        if not display:
            raise RuntimeError("Xvfb did not start")
        cls.env = dict(os.environ, DISPLAY=":" + display)
        os.makedirs(WORK, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait(10)

    def setUp(self):
        if os.path.exists(SETTINGS):
            os.remove(SETTINGS)
        self.running = None

    def tearDown(self):
        if self.running and self.running.poll() is None:
            self.running.kill()
            self.running.wait()

    def windows(self):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^ZAL3$"], env=self.env,
                           capture_output=True, text=True)
        return r.stdout.split()

    def start(self):
        self.running = subprocess.Popen([PROGRAM], env=self.env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        wait_until(lambda: self.running.poll() is not None or self.windows(), 300, "the window")
        self.assertIsNone(self.running.poll(), "the program ended at start")

    def quit(self):
        # Ctrl+C in a terminal: JUCE's quit, the same shutdown as closing the window.
        self.running.send_signal(signal.SIGINT)
        out, err = self.running.communicate(timeout=60)
        self.assertEqual(self.running.returncode, 0, err)
        return err

    def later_launch(self, *args):
        return subprocess.run([PROGRAM, *args], env=self.env, capture_output=True, text=True, timeout=60)

    def program_file(self, name, text):
        path = os.path.join(WORK, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    # Guards against the program not starting without a sound card, showing
    # no window, not quitting, or not leaving a state it can load again.
    def test_starts_shows_its_window_quits_and_saves_state(self):
        self.start()
        self.assertEqual(len(self.windows()), 1)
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
        self.start()
        self.quit()
        exported = saved_state()
        exported.find("CurrentProgram/ZALProgram/Name").text = "Handed Over"
        good = self.program_file("My Lead.zalprog", ET.tostring(exported, encoding="unicode"))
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
        r = self.later_launch()  # no file: nothing to load, still one window
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(len(self.windows()), 1)
        self.quit()
        self.assertEqual(program_name(saved_state()), "Handed Over")


if __name__ == "__main__":
    PROGRAM = sys.argv[1]
    SCREENSHOT = sys.argv[2] if len(sys.argv) > 2 else None
    unittest.main(argv=[sys.argv[0], "-v"])

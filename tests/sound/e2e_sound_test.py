"""End-to-end sound tests of vitr32 under its own Xvfb: what SDL's disk audio driver writes
while a game starts, and a run with no audio device at all.

Paths come from the environment: VT_E2E_VITR32, VT_E2E_VTREG, VT_E2E_DATA; the drivers of
tests/e2e (vtdrive) do the clicking."""

import os
import struct
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import vtdrive  # noqa: E402
from e2e_test import Session, VITR32, DATA  # noqa: E402

BYTES_PER_SECOND = 44100 * 2 * 2  # the device: 44.1 kHz, 16-bit, stereo
OPTION_KEY = r"HKCU\Software\Corvane\Vitrel\Option"


class AudioProgram(vtdrive.Program):
    """vtdrive's program, started with an audio driver of the test's choosing."""

    def __init__(self, display, exe, data_dir, home, driver, disk_file=None):
        self.display = display
        env = display.env()
        env["VT_HOME"] = home
        env["SDL_AUDIODRIVER"] = driver
        if disk_file:
            env["SDL_DISKAUDIOFILE"] = disk_file
        env["QT_QPA_PLATFORM"] = "xcb"
        env.pop("QT_QPA_PLATFORMTHEME", None)
        self.proc = subprocess.Popen([exe], cwd=data_dir, env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def peak(raw, start, end):
    """The loudest sample between two byte offsets of the raw output."""
    start = max(0, start) & ~3
    end = min(len(raw), end) & ~3
    if end <= start:
        return -1
    return max(abs(v) for v in struct.unpack("<%dh" % ((end - start) // 2), raw[start:end]))


class Sound(Session):
    def setUp(self):
        super().setUp()
        self.tmp = tempfile.mkdtemp(prefix="vt-e2e-sound-")

    def tearDown(self):
        super().tearDown()
        vtdrive.remove(self.tmp)

    def start_with(self, driver, disk_file=None):
        p = AudioProgram(self.display, VITR32, DATA, self.home, driver, disk_file)
        self.programs.append(p)
        return p

    def toggle(self, prog, w, key):
        """ゲーム > カスタマイズ > the item with that access key, then away from the menus."""
        self.menu(prog, w, "g", "c", key)
        self.display.run("xdotool", "key", "Escape", "Escape", "Escape")
        time.sleep(0.3)

    def test_a_game_start_sounds_the_effect_then_the_music(self):
        out = os.path.join(self.tmp, "out.raw")
        prog = self.start_with("disk", out)
        w = self.frame(prog)
        time.sleep(0.5)
        at_start = os.path.getsize(out)
        self.start_game(prog, w)
        time.sleep(4.0)
        with open(out, "rb") as f:
            raw = f.read()
        self.assertEqual(peak(raw, 0, at_start - 8192), 0, "silence before the game")
        self.assertGreater(peak(raw, at_start, at_start + BYTES_PER_SECOND // 2), 4000,
                           "the start effect")
        # The chime is over after half a second; what sounds later is the music.
        for t in (1.5, 2.5):
            a = at_start + int(t * BYTES_PER_SECOND)
            self.assertGreater(peak(raw, a, a + BYTES_PER_SECOND // 2), 1000,
                               "music %.1f s after the start" % t)
        self.assertIsNone(prog.proc.poll())

    def test_the_music_switch_stops_the_music_and_starts_it_again(self):
        out = os.path.join(self.tmp, "out.raw")
        prog = self.start_with("disk", out)
        w = self.frame(prog)
        self.start_game(prog, w)
        time.sleep(1.5)

        def heard(seconds):
            """The loudest sample from now on, for a while."""
            a = os.path.getsize(out) + BYTES_PER_SECOND // 4
            time.sleep(seconds + 0.5)
            with open(out, "rb") as f:
                raw = f.read()
            return peak(raw, a, a + int(seconds * BYTES_PER_SECOND))

        self.assertGreater(heard(1.0), 1000, "music during the game")
        self.toggle(prog, w, "b")
        self.assertEqual(self.registry(OPTION_KEY, "MidiSound"), 0)
        self.assertEqual(heard(1.0), 0, "silence with the music off")
        self.toggle(prog, w, "b")
        self.assertEqual(self.registry(OPTION_KEY, "MidiSound"), 1)
        self.assertGreater(heard(1.0), 1000, "music again")

    def test_without_an_audio_device_the_switches_are_grey_and_the_game_plays(self):
        # key: the access key of the switch; name: its setting.
        switches = (("s", "WaveSound"), ("b", "MidiSound"))
        first_home = self.home
        for driver, greyed in (("disk", False), ("no-such-driver", True)):
            with self.subTest(driver=driver):
                self.home = vtdrive.fresh_home()
                try:
                    prog = self.start_with(driver, os.path.join(self.tmp, "out.raw"))
                    w = self.frame(prog)
                    time.sleep(0.5)
                    for key, name in switches:
                        before = self.registry(OPTION_KEY, name)
                        self.assertIn(before, (0, 1))
                        self.toggle(prog, w, key)
                        after = self.registry(OPTION_KEY, name)
                        self.assertEqual(after == before, greyed, name)
                    if greyed:
                        field, _ = self.start_game(prog, w)
                        lit = field.lit_cells(prog.shot(w[0]))
                        code, cells = max(lit.items(), key=lambda kv: len(kv[1]))
                        prog.click(*field.screen_point(*cells[0]))
                        prog.wait_title(w[0], r" - %d$" % ((len(cells) - 1) ** 2))
                        self.assertIsNone(prog.proc.poll())
                    prog.stop()
                finally:
                    vtdrive.remove(self.home)
                    self.home = first_home


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:])

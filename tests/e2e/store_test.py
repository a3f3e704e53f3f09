"""End-to-end tests of where the programs keep their settings: a settings folder named with a
leading "//", a damaged 10 MB VITR.INI, and a settings folder that cannot be used.

Paths come from the environment: VT_E2E_VITR32, VT_E2E_VITR, VT_E2E_VTREG, VT_E2E_DATA."""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vtdrive  # noqa: E402

VITR32, VITR, VTREG, DATA = vtdrive.VITR32, vtdrive.VITR, vtdrive.VTREG, vtdrive.DATA
SYSTEM_KEY = r"HKCU\Software\Corvane\Vitrel\System"


class Started(vtdrive.Program):
    """A program started with an environment of the test's choosing (no VT_HOME)."""

    def __init__(self, display, exe, env):
        self.display = display
        full = display.env()
        full.pop("VT_HOME", None)
        full.update(env, SDL_AUDIODRIVER="dummy", QT_QPA_PLATFORM="xcb")
        full.pop("QT_QPA_PLATFORMTHEME", None)
        self.log = tempfile.NamedTemporaryFile(prefix="vt-e2e-out-", delete=False)
        self.proc = subprocess.Popen([exe], cwd=DATA, env=full, stdout=self.log,
                                     stderr=subprocess.STDOUT)
        self.said = b""


class Store(unittest.TestCase):
    def setUp(self):
        self.display = vtdrive.Display()
        self.home = vtdrive.fresh_home()
        self.programs = []

    def tearDown(self):
        for p in self.programs:
            p.stop()
        self.display.close()
        vtdrive.remove(self.home)

    def start(self, exe, **env):
        p = Started(self.display, exe, env)
        self.programs.append(p)
        return p

    def test_settings_folder_written_with_a_leading_double_slash_keeps_working(self):
        env = {"XDG_CONFIG_HOME": "/" + self.home}  # "//tmp/vt-e2e-..."
        for run, (x, y) in enumerate([(200, 150), (260, 90), (0, 0)]):
            prog = self.start(VITR32, **env)
            w = prog.wait_window(r"^Vitrel - ", 10)
            if run > 0:
                self.assertEqual((w[2], w[3]), last, "run %d starts where the last one ended" % run)
            self.display.run("xdotool", "windowmove", "--sync", str(w[0]), str(x), str(y))
            end = time.time() + 5
            while time.time() < end and self.position(env) != (x, y):
                time.sleep(0.05)
            self.assertEqual(self.position(env), (x, y), "run %d stored its place" % run)
            prog.stop()
            self.assertNotIn(b"cannot", prog.said)
            self.assertEqual(prog.proc.returncode, 0)
            last = (x, y)
        self.assertTrue(os.path.isfile(os.path.join(self.home, "vitrel", "registry.db")))

    def position(self, env):
        out = []
        for name in ("PositionX", "PositionY"):
            r = subprocess.run([VTREG, "query", SYSTEM_KEY, "/v", name],
                               env=dict(os.environ, **env), capture_output=True)
            m = re.search(r"REG_DWORD\s+0x([0-9a-fA-F]+)", r.stdout.decode("utf-8", "replace"))
            out.append(int(m.group(1), 16) if m else None)
        return tuple(out)

    def test_a_damaged_ten_megabyte_profile_opens_at_once_and_keeps_its_lines(self):
        big = bytearray(b"x" * (10 << 20))
        for i in range(80, len(big), 81):
            big[i] = 0x0A
        big = bytes(big)
        path = os.path.join(self.home, "VITR.INI")
        with open(path, "wb") as f:
            f.write(big)
        t0 = time.time()
        prog = self.start(VITR, VT_HOME=self.home)
        prog.wait_window(r"^Vitrel - ", 10)
        took = time.time() - t0
        self.assertLess(took, 2.0, "the window within 2 s")
        prog.stop()
        with open(path, "rb") as f:
            after = f.read()
        self.assertTrue(after.startswith(big), "every damaged line is kept")
        self.assertRegex(after[len(big):].decode("cp932"), r"\[VITR\]\r?\nVERSION=100")

    def test_a_file_in_place_of_the_settings_folder_is_reported_once(self):
        folder = os.path.join(self.home, "vitrel")
        with open(folder, "w") as f:
            f.write("not a folder")
        for exe in (VITR32, VITR):
            prog = self.start(exe, VT_HOME=folder)
            w = prog.wait_window(r"^Vitrel - ", 10)
            self.display.run("xdotool", "windowmove", "--sync", str(w[0]), "100", "100")
            time.sleep(0.3)
            prog.stop()
            said = prog.said.decode("utf-8", "replace")
            told = [line for line in said.splitlines() if "will not be saved" in line]
            self.assertEqual(len(told), 1, said)
            self.assertIn(folder, told[0])
            with open(folder) as f:
                self.assertEqual(f.read(), "not a folder")


if __name__ == "__main__":
    unittest.main()

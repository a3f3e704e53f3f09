"""End-to-end tests of the programs against what the system around them may do: a pattern that
is not a regular file, no display to open, signals from the session.

Paths come from the environment, as for e2e_test.py."""

import os
import re
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_test  # noqa: E402
import vtdrive  # noqa: E402

VITR32 = e2e_test.VITR32
VITR = e2e_test.VITR
VTREG = e2e_test.VTREG
DATA = e2e_test.DATA
OPTION_KEY = r"HKCU\Software\Corvane\Vitrel\Option"


class HostSession(e2e_test.Session):
    def start_with(self, *args, exe=None):
        p = vtdrive.Program(self.display, exe or VITR32, DATA, self.home, args)
        self.programs.append(p)
        return p

    def first_box(self, prog, timeout):
        """The first message box (titled like the program) and the seconds since the start."""
        t0 = time.time()
        box = prog.wait_window(r"^Vitrel$", timeout)
        return box, time.time() - t0

    def answer(self, prog, box):
        prog.key(box[0], "Return")
        end = time.time() + 5
        while time.time() < end and any(w[0] == box[0] for w in prog.windows()):
            time.sleep(0.03)


class PatternNotAFile(HostSession):
    def test_fifo_pattern_gives_the_open_message_and_the_chooser_at_once(self):
        folder = tempfile.mkdtemp(prefix="vt-e2e-fifo-")
        self.addCleanup(vtdrive.remove, folder)
        # What the open message looks like: the box for a pattern that does not exist.
        missing = self.start_with(os.path.join(folder, "missing.bmp"))
        box, start_up = self.first_box(missing, 10)
        want = missing.shot(box[0])
        missing.stop()

        fifo = os.path.join(folder, "pattern.bmp")
        os.mkfifo(fifo)
        prog = self.start_with(fifo)
        # A plain open() of a FIFO never returns. The box comes within a second of what the
        # start itself takes on this machine now (the missing file's box).
        box, _ = self.first_box(prog, 1.0 + start_up)
        got = prog.shot(box[0])
        self.assertEqual((got.width, got.height), (want.width, want.height))
        self.assertEqual(got.data, want.data, "the box shows the open message")
        self.answer(prog, box)
        # Then the question to choose a pattern, and the chooser.
        box = prog.wait_window(r"^Vitrel$", 1.0)
        self.answer(prog, box)
        chooser = prog.wait_window(r"^模様の選択$", 1.0)
        self.assertIsNone(prog.proc.poll())
        self.assertTrue(chooser)


class NoDisplay(unittest.TestCase):
    """Started where no display can be opened: one line naming it, status 1, no abort."""

    def test_one_line_and_status_one(self):
        home = vtdrive.fresh_home()
        self.addCleanup(vtdrive.remove, home)
        cases = [
            # (what is set, the line, for each program)
            ({}, r'^%s: no display: DISPLAY is not set$'),
            ({"DISPLAY": ":9999"}, r'^%s: cannot open display ":9999"$'),
            ({"DISPLAY": ":9999", "WAYLAND_DISPLAY": "vt-no-such-wayland"}, r'^%s: cannot open display ":9999"$'),
            ({"WAYLAND_DISPLAY": "vt-no-such-wayland"}, r'^%s: cannot open display "vt-no-such-wayland"$'),
        ]
        for exe, name in ((VITR32, "vitr32"), (VITR, "vitr")):
            for extra, line in cases:
                with self.subTest(program=name, env=extra):
                    env = {k: v for k, v in os.environ.items()
                           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
                    env.update(extra, VT_HOME=home, SDL_AUDIODRIVER="dummy")
                    r = subprocess.run([exe], cwd=DATA, env=env, capture_output=True, timeout=20)
                    err = r.stderr.decode("utf-8", "replace")
                    self.assertEqual(r.returncode, 1, err)  # not an abort (-6) or a crash
                    lines = err.splitlines()
                    self.assertEqual(len(lines), 1, err)
                    self.assertRegex(lines[0], line % name)
                    self.assertEqual(r.stdout, b"")


class Options(HostSession):
    """--help and --version answer on standard output without a display, a window or a data
    folder; "--" ends the options, so a pattern file may be named like one."""

    def test_help_and_version_open_nothing(self):
        for exe, name in ((VITR32, "vitr32"), (VITR, "vitr")):
            for option, wanted in (("--help", r"^Usage: %s \[PATTERN\.BMP\]$" % name),
                                   ("--version", r"^%s \(Vitrel\) \d+\.\d+$" % name)):
                with self.subTest(program=name, option=option):
                    home = os.path.join(self.home, "never-made")
                    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
                    env.update(VT_HOME=home, SDL_AUDIODRIVER="dummy")
                    r = subprocess.run([exe, option], cwd=DATA, env=env, capture_output=True, timeout=20)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(r.stderr, b"")
                    self.assertRegex(r.stdout.decode().splitlines()[0], wanted)
                    self.assertFalse(os.path.exists(home), "nothing is made")
        r = subprocess.run([VTREG, "--version"], env=dict(os.environ, VT_HOME=self.home),
                           capture_output=True, timeout=20)
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout.decode(), r"^vtreg \(Vitrel\) \d+\.\d+\n$")

    def test_a_pattern_named_like_an_option_loads_after_two_dashes(self):
        folder = os.path.join(self.home, "patterns")
        os.mkdir(folder)
        with open(os.path.join(DATA, "BLOCK.BMP"), "rb") as src, open(os.path.join(folder, "--help"), "wb") as dst:
            dst.write(src.read())
        prog = vtdrive.Program(self.display, VITR32, folder, self.home, ("--", "--help"))
        self.programs.append(prog)
        w = self.frame(prog)
        self.assertTrue(vtdrive.Field(e2e_test.PATTERN, w, 12, 9).is_field(prog.shot(w[0])),
                        "the field drawn with the pattern named --help")
        self.assertFalse(any(x[1] == "Vitrel" for x in prog.windows()), "no message box")
        r = subprocess.run([VTREG, "query", r"HKCU\Software\Corvane\Vitrel\Files", "/v", "BitmapFile1"],
                           env=dict(os.environ, VT_HOME=self.home), capture_output=True, timeout=20)
        self.assertRegex(r.stdout.decode(), r"(?m)BitmapFile1\s+REG_SZ\s+--help$", "the pattern is remembered")


class EndSignals(HostSession):
    """The session ending, the terminal closing, Ctrl+C: the program ends cleanly with 0, the
    settings stay stored and the hive is whole, its log folded into it."""

    def setUp(self):
        super().setUp()
        # A signal ignored by whoever started the tests would stay ignored in the program
        # (as it should, under nohup): the programs here start with each one's usual effect.
        for sig in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
            if signal.getsignal(sig) == signal.SIG_IGN:
                signal.signal(sig, signal.SIG_DFL)
                self.addCleanup(signal.signal, sig, signal.SIG_IGN)

    def check_hive(self):
        hive = os.path.join(self.home, "registry.db")
        wal = hive + "-wal"
        self.assertTrue(not os.path.exists(wal) or os.path.getsize(wal) == 0, "the log is folded")
        db = sqlite3.connect("file:%s?mode=ro" % hive, uri=True)
        try:
            self.assertEqual(db.execute("PRAGMA integrity_check").fetchone()[0], "ok")
        finally:
            db.close()
        self.assertEqual(self.registry(OPTION_KEY, "Level"), 1, "the level chosen stays stored")

    def to_intermediate(self, prog, w):
        self.menu(prog, w, "g", "o", "i")  # ゲーム > オプション > 中級
        return prog.wait_window(r"^Vitrel - 中級$", 5)

    def end_with(self, prog, *sigs):
        for i, sig in enumerate(sigs):
            if i:
                time.sleep(0.03)  # each one on its own, not merged with the one before
            prog.proc.send_signal(sig)
        try:
            prog.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.fail("the program does not end after signals %r" % (sigs,))
        self.assertEqual(prog.proc.returncode, 0, prog.output())

    def test_sigterm_during_a_game_ends_it_and_folds_the_hive(self):
        prog = self.start()
        w = self.to_intermediate(prog, self.frame(prog))
        self.start_game(prog, w, 16, 12)
        self.end_with(prog, signal.SIGTERM)
        self.check_hive()

    def test_sighup_right_behind_sigterm_still_ends_cleanly(self):
        # As a desktop session ends (SIGTERM, then at once SIGHUP), and a signal sent again.
        prog = self.start()
        w = self.to_intermediate(prog, self.frame(prog))
        self.start_game(prog, w, 16, 12)
        self.end_with(prog, signal.SIGTERM, signal.SIGHUP, signal.SIGTERM, signal.SIGINT)
        self.check_hive()

    def test_each_signal_in_each_state(self):
        cases = [
            (signal.SIGINT, "idle"),
            (signal.SIGHUP, "idle"),
            (signal.SIGTERM, "idle"),
            (signal.SIGHUP, "game"),
            (signal.SIGINT, "game"),
            (signal.SIGTERM, "asking"),  # the question whether to end the game is open
            (signal.SIGHUP, "asking"),
            (signal.SIGTERM, "menu"),
        ]
        for sig, state in cases:
            with self.subTest(signal=sig, state=state):
                prog = self.start()
                w = self.frame(prog)
                if self.registry(OPTION_KEY, "Level") != 1:
                    w = self.to_intermediate(prog, w)
                if state in ("game", "asking", "menu"):
                    field, _ = self.start_game(prog, w, 16, 12)
                if state == "asking":
                    self.menu(prog, w, "g", "x")  # ゲーム > Vitrelの終了
                    prog.wait_window(r"^Vitrel$", 5)
                if state == "menu":  # the field's popup menu is open
                    prog.click(*field.screen_point(5, 5), button=3)
                    time.sleep(0.4)
                self.end_with(prog, sig)
                self.check_hive()

    def test_sigterm_while_the_pattern_chooser_is_open(self):
        # No pattern can be opened: the two messages, then the chooser waits for the user.
        folder = tempfile.mkdtemp(prefix="vt-e2e-sig-")
        self.addCleanup(vtdrive.remove, folder)
        prog = self.start_with(os.path.join(folder, "missing.bmp"))
        for _ in range(2):
            box, _ = self.first_box(prog, 10)
            self.answer(prog, box)
        prog.wait_window(r"^模様の選択$", 5)
        self.end_with(prog, signal.SIGTERM)
        self.assertEqual(prog.windows(), [])

    def test_sixteen_bit_program_ends_cleanly_too(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig):
                prog = self.start(VITR)
                w = self.frame(prog)
                self.start_game(prog, w)
                self.end_with(prog, sig)
                with open(os.path.join(self.home, "VITR.INI"), "rb") as f:
                    self.assertIn(b"[", f.read())
                # The lock went with it: the next copy is the first one again.
                again = self.start(VITR)
                self.frame(again)
                self.end_with(again, signal.SIGINT)


if __name__ == "__main__":
    unittest.main()

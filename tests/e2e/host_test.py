"""End-to-end tests of the programs against what the system around them may do: a pattern that
is not a regular file, no display to open, signals from the session.

Paths come from the environment, as for e2e_test.py."""

import os
import re
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_test  # noqa: E402
import vtdrive  # noqa: E402

VITR32 = e2e_test.VITR32
DATA = e2e_test.DATA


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
        box, _ = self.first_box(missing, 10)
        want = missing.shot(box[0])
        missing.stop()

        fifo = os.path.join(folder, "pattern.bmp")
        os.mkfifo(fifo)
        prog = self.start_with(fifo)
        box, took = self.first_box(prog, 1.0)  # a plain open() of a FIFO never returns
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


if __name__ == "__main__":
    unittest.main()

"""End-to-end tests of the programs under a Wayland compositor: a Weston of the test's own
with its headless backend, the programs on Qt's Wayland plugin. A Wayland compositor places
every window itself; a box is placed over the game and kept above it only when it is made
transient for its owner. What each box asked of the compositor is read from the compositor's
own log of its clients' requests. The boxes are opened through the accessibility bus, as a
screen reader's user opens them (Wayland lets no other client type into a window).

Paths come from the environment, as for e2e_test.py."""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vtdrive  # noqa: E402

VITR32, VITR, DATA = vtdrive.VITR32, vtdrive.VITR, vtdrive.DATA
FRAME = r"^Vitrel - "
OK, CANCEL = r"^OK$", r"^キャンセル$"

# What opens a box: menu items pressed in turn, and windows waited for between them.
def menu(name):
    return ("menu item", name, None)


PLAYING = ("playing", None, None)
FIELD = (384, 288)  # the beginner's field, 12 x 9 cells

# Each box of the frame: what it is, what opens it, its title, and the button that answers it.
FRAME_BOXES = [
    ("high scores", [menu(r"^ハイスコア")], r"^ハイスコア - ", OK),
    ("how to play", [menu(r"^遊びかた")], r"^Vitrel の遊びかた$", OK),
    ("tips", [menu(r"^マル得情報")], r"^Vitrel マル得情報$", OK),
    ("about", [menu(r"^バージョン情報")], r"のバージョン情報$", OK),
    ("pattern chooser", [menu(r"^模様の変更")], r"^模様の", CANCEL),
    ("music chooser", [menu(r"^ＢＧＭの変更")], r"^ＢＧＭの", CANCEL),
    # The field asks, and its frame owns the box.
    ("quit question during a game", [menu(r"^スタート"), PLAYING, menu(r"^Vitrelの終了")],
     r"^Vitrel$", CANCEL),
]


class WaylandBoxes(unittest.TestCase):
    def setUp(self):
        self.weston = vtdrive.Weston()
        self.addCleanup(self.weston.close)
        self.home = vtdrive.fresh_home()
        self.addCleanup(vtdrive.remove, self.home)
        self.a11y = vtdrive.Accessibility.session()

    def start(self, exe):
        prog = vtdrive.Program(self.weston, exe, DATA, self.home, desktop=self.a11y.env)
        self.addCleanup(prog.stop)  # before the compositor goes
        self.a11y.wait_window(prog, FRAME)
        return prog

    def toplevel(self, title, after=0, client=None, timeout=5.0):
        """The first window titled so of the client that the compositor was asked for after
        the first `after` ones, and how many it knows then."""
        end = time.time() + timeout
        while True:
            known = self.weston.toplevels()
            for t in known[after:]:
                if re.search(title, t.title) and client in (None, t.client):
                    return t, len(known)
            if time.time() > end:
                self.fail("the compositor has no window titled %r: %r" % (title, known))
            time.sleep(0.05)

    def open_box(self, prog, steps, title, client):
        """Presses each (role, name, window) in turn, or waits for PLAYING; returns the new
        box's window once it shows, as the compositor knows it."""
        before = len(self.weston.toplevels())
        for role, name, window in steps:
            if role == "playing":
                self.wait_playing(client)
            else:
                self.a11y.press(prog, name, role, window)
        self.a11y.wait_window(prog, title)
        box, _ = self.toplevel(title, before, client)
        return box

    def wait_playing(self, client, timeout=10.0):
        """Until a game plays: the stage starts with the score in the frame's title and
        plays from when its field is filled, which the compositor sees as the whole field
        drawn anew after that title."""
        end = time.time() + timeout
        while time.time() < end:
            titled = False
            for c, iface, oid, request, args in self.weston.requests():
                if c != client:
                    continue
                if request == "set_title":
                    titled = re.match(r'"初級 - \d+"$', args) is not None
                elif titled and request == "damage_buffer":
                    w, h = [int(v) for v in args.split(",")[2:]]
                    if w >= FIELD[0] and h >= FIELD[1]:
                        return
            time.sleep(0.05)
        self.fail("no game started")

    def answer(self, prog, title, button):
        self.a11y.press(prog, button, "push button", title)
        self.a11y.wait_gone(prog, title)

    def check_each_box(self, exe):
        prog = self.start(exe)
        frame, _ = self.toplevel(FRAME)
        for what, steps, title, button in FRAME_BOXES:
            with self.subTest(box=what):
                box = self.open_box(prog, steps, title, frame.client)
                self.assertEqual(box.parent, frame, "%s: %r over %r" % (what, box, frame))
                self.answer(prog, title, button)
        # A box of a box: the question before the high scores are reset, over their dialog.
        scores = self.open_box(prog, [menu(r"^ハイスコア")], r"^ハイスコア - ", frame.client)
        question = self.open_box(prog, [("push button", r"^ﾘｾｯﾄ", r"^ハイスコア - ")], r"^Vitrel$",
                                 frame.client)
        self.assertEqual(question.parent, scores, "%r over %r" % (question, scores))
        self.answer(prog, r"^Vitrel$", CANCEL)
        self.answer(prog, r"^ハイスコア - ", OK)
        self.assertIsNone(prog.proc.poll(), prog.output())

    def test_vitr32_boxes_are_transient_for_their_owner(self):
        self.check_each_box(VITR32)

    def test_vitr_boxes_are_transient_for_their_owner(self):
        self.check_each_box(VITR)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:])

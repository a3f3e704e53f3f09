"""End-to-end tests of vitr32 and vitr: the real programs under their own Xvfb, driven with
keys and clicks. Each test has a fresh data folder (VT_HOME) and silent audio.

Paths come from the environment: VT_E2E_VITR32, VT_E2E_VITR, VT_E2E_VTREG, VT_E2E_DATA."""

import os
import re
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vtdrive  # noqa: E402

VITR32, VITR, VTREG, DATA = vtdrive.VITR32, vtdrive.VITR, vtdrive.VTREG, vtdrive.DATA
BUILD = os.environ.get("VT_E2E_BUILD", "")
PATTERN = vtdrive.Pattern(os.path.join(DATA, "BLOCK.BMP")) if DATA else None
HISCORE_KEY = r"HKCU\Software\Corvane\Vitrel\Hiscore\NormalMode"
PLACES = ["Begin%d" % (p + 1) for p in range(5)]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class Session(unittest.TestCase):
    def setUp(self):
        self.display = vtdrive.Display()
        self.home = vtdrive.fresh_home()
        self.programs = []

    def tearDown(self):
        reports = []
        for p in self.programs:
            try:
                p.stop()
            except AssertionError as e:  # a sanitizer's report: every program is stopped first
                reports.append(str(e))
        self.display.close()
        vtdrive.remove(self.home)
        if reports:
            self.fail("\n".join(reports))

    def start(self, exe=None, home=None):
        p = vtdrive.Program(self.display, exe or VITR32, DATA, home or self.home)
        self.programs.append(p)
        return p

    def frame(self, prog, title=r"^Vitrel!? - ", timeout=10.0):
        return prog.wait_window(title, timeout)

    def start_game(self, prog, window, cols=12, rows=9):
        """F2, then the field's lit blocks; returns the field and the seconds they took."""
        field = vtdrive.Field(PATTERN, window, cols, rows)
        t0 = time.time()
        prog.key(field.wid, "F2")
        while time.time() - t0 < 5:
            if field.lit_cells(prog.shot(field.wid)):
                return field, time.time() - t0
            time.sleep(0.02)
        self.fail("no lit blocks within 5 s of F2")

    def registry(self, key, name):
        env = dict(os.environ, VT_HOME=self.home)
        r = subprocess.run([VTREG, "query", key, "/v", name], env=env, capture_output=True)
        if r.returncode != 0:
            return None
        m = re.search(r"REG_DWORD\s+0x([0-9a-fA-F]+)", r.stdout.decode("utf-8", "replace"))
        return int(m.group(1), 16) if m else None

    def close_dialog(self, prog, title):
        w = prog.wait_window(title, 5)
        prog.key(w[0], "Return")
        end = time.time() + 5
        while time.time() < end and any(re.search(title, x[1]) for x in prog.windows()):
            time.sleep(0.05)
        self.assertFalse(any(re.search(title, x[1]) for x in prog.windows()), "dialog %r stays" % title)

    def menu(self, prog, window, *keys):
        """Opens a drop-down of the menu bar with Alt and its access key, then the items'."""
        prog.key(window[0], "alt+" + keys[0])
        time.sleep(0.3)
        for k in keys[1:]:
            self.display.run("xdotool", "key", k)
            time.sleep(0.3)


class FirstStart(Session):
    def test_title_and_field(self):
        prog = self.start()
        w = self.frame(prog)
        self.assertEqual(w[1], "Vitrel - 初級")
        self.assertEqual(w[4], 448, "the client area is 14 cells wide")
        field = vtdrive.Field(PATTERN, w, 12, 9)
        self.assertGreaterEqual(field.top, 0, "the window is at least 320 high")
        self.assertTrue(field.is_field(prog.shot(w[0])), "walls of a 448 x 320 field at the bottom of the window")
        # The first start stores the position it was placed at.
        self.assertEqual(self.registry(r"HKCU\Software\Corvane\Vitrel\System", "PositionX"), 0)


class Play(Session):
    def test_f2_lights_blocks_and_a_click_scores(self):
        prog = self.start()
        w = self.frame(prog)
        field, took = self.start_game(prog, w)
        self.assertLess(took, 1.0, "lit blocks within a second of F2")
        prog.wait_title(w[0], r"^初級 - 0$")
        lit = field.lit_cells(prog.shot(w[0]))
        code, cells = max(lit.items(), key=lambda kv: len(kv[1]))
        prog.click(*field.screen_point(*cells[0]))
        prog.wait_title(w[0], r"^初級 - %d$" % ((len(cells) - 1) ** 2))

    def test_game_to_its_end_records_the_score(self):
        prog = self.start()
        w = self.frame(prog)
        field, _ = self.start_game(prog, w)
        score, steps = vtdrive.play_to_end(prog, field)
        self.assertGreater(len(steps), 1)
        self.assertEqual(score, sum((n - 1) ** 2 for n, _ in steps))
        self.close_dialog(prog, r"^ハイスコア - ノーマル$")
        prog.wait_title(w[0], r"^Vitrel - 初級$")
        self.assertEqual(self.registry(HISCORE_KEY, "Begin1"), score)
        self.assertEqual(self.registry(HISCORE_KEY, "Begin2"), 0)

    def test_f1_and_end_open_how_to_play(self):
        prog = self.start()
        w = self.frame(prog)
        for key in ("F1", "End"):
            prog.key(w[0], key)
            self.close_dialog(prog, r"^Vitrel の遊びかた$")

    def test_enter_starts_a_game_too(self):
        prog = self.start()
        w = self.frame(prog)
        prog.key(w[0], "Return")
        prog.wait_title(w[0], r"^初級 - 0$")


class Quit(Session):
    def test_exit_command_ends_the_program_with_zero(self):
        prog = self.start()
        w = self.frame(prog)
        self.menu(prog, w, "g", "x")  # ゲーム > Vitrelの終了
        prog.proc.wait(5)
        self.assertEqual(prog.proc.returncode, 0)


class QuitDuringGame(Session):
    def test_cancel_keeps_the_game_and_ok_ends_the_program(self):
        prog = self.start()
        w = self.frame(prog)
        field, _ = self.start_game(prog, w)
        self.menu(prog, w, "g", "x")
        box = prog.wait_window(r"^Vitrel$", 5)  # the field asks, captioned with the program name
        prog.key(box[0], "Escape")
        end = time.time() + 5
        while time.time() < end and any(x[1] == "Vitrel" for x in prog.windows()):
            time.sleep(0.05)
        self.assertIsNone(prog.proc.poll(), "Cancel keeps the program")
        lit = field.lit_cells(prog.shot(w[0]))
        self.assertTrue(lit, "the game goes on")
        cells = max(lit.values(), key=len)
        prog.click(*field.screen_point(*cells[0]))
        prog.wait_title(w[0], r"^初級 - %d$" % ((len(cells) - 1) ** 2))
        self.menu(prog, w, "g", "x")
        box = prog.wait_window(r"^Vitrel$", 5)
        prog.key(box[0], "Return")
        prog.proc.wait(5)
        self.assertEqual(prog.proc.returncode, 0)


class Expand(Session):
    def test_enlarged_display_doubles_the_cells_and_back(self):
        prog = self.start()
        w = self.frame(prog)
        menu_bar = w[5] - 320
        self.menu(prog, w, "g", "c", "z")  # ゲーム > カスタマイズ > 拡大して表示
        end = time.time() + 5
        while time.time() < end and prog.wait_window(r"^Vitrel")[4] != 896:
            time.sleep(0.05)
        big = prog.wait_window(r"^Vitrel")
        self.assertEqual((big[4], big[5] - menu_bar), (896, 640))
        self.assertEqual(self.registry(r"HKCU\Software\Corvane\Vitrel\Option", "Expand"), 1)
        self.menu(prog, big, "g", "c", "z")
        end = time.time() + 5
        while time.time() < end and prog.wait_window(r"^Vitrel")[4] != 448:
            time.sleep(0.05)
        small = prog.wait_window(r"^Vitrel")
        self.assertEqual((small[4], small[5]), (448, 320 + menu_bar))
        self.assertTrue(vtdrive.Field(PATTERN, small, 12, 9).is_field(prog.shot(small[0])))


class StoredNumbers(Session):
    def test_a_cell_edge_and_a_position_out_of_range_leave_the_window_on_the_screen(self):
        prog = self.start()
        menu_bar = self.frame(prog)[5] - 320
        prog.stop()
        env = dict(os.environ, VT_HOME=self.home)
        for key, name, value in (("Option", "Expand", 1), ("Option", "ExpandSize", 0x10000000),
                                 ("System", "PositionX", 0x7FFFFFFF),
                                 ("System", "PositionY", 0x80000000)):
            subprocess.run([VTREG, "add", r"HKCU\Software\Corvane\Vitrel" "\\" + key, "/v", name,
                            "/t", "REG_DWORD", "/d", str(value), "/f"],
                           env=env, check=True, capture_output=True)
        again = self.start()
        w = self.frame(again)
        # The enlarged display at its default 64 pixels; the frame brought back onto the
        # 1280 x 1024 screen: its top edge on it, and 32 pixels of its width.
        self.assertEqual((w[4], w[5] - menu_bar), (896, 640))
        self.assertEqual(w[2], 1280 - 32)
        self.assertGreaterEqual(w[3], 0)
        self.assertLess(w[3], 1024 - 32 + 1)


class PopupMenu(Session):
    def test_right_click_menu_switches_level_and_mode(self):
        prog = self.start()
        w = self.frame(prog)
        field = vtdrive.Field(PATTERN, w, 12, 9)
        for key, title in (("i", r"^Vitrel - 中級$"), ("c", r"^Vitrel! - 中級$")):
            x, y = field.screen_point(5, 5)
            prog.click(x, y, 3)
            time.sleep(0.4)
            self.display.run("xdotool", "key", key)
            prog.wait_title(w[0], title)
        self.assertEqual(self.registry(r"HKCU\Software\Corvane\Vitrel\Option", "Level"), 1)
        self.assertEqual(self.registry(r"HKCU\Software\Corvane\Vitrel\Option", "Mode"), 1)


class MenuBar(Session):
    def test_keys_typed_while_the_program_is_busy_are_taken_in_their_order(self):
        # Esc out of the submenu, Esc out of the drop-down, Esc out of the bar's keyboard mode,
        # then F2: all typed while the program is held, so that they reach it at once.
        prog = self.start()
        w = self.frame(prog)
        self.menu(prog, w, "g", "c")
        field = vtdrive.Field(PATTERN, w, 12, 9)
        os.kill(prog.proc.pid, signal.SIGSTOP)
        try:
            self.display.run("xdotool", "key", "Escape", "Escape", "Escape", "F2")
            time.sleep(0.2)
        finally:
            os.kill(prog.proc.pid, signal.SIGCONT)
        end = time.time() + 5
        while not field.lit_cells(prog.shot(field.wid)):
            if time.time() > end:
                self.fail("F2 typed ahead started no game")
            time.sleep(0.05)


class Restart(Session):
    def test_level_mode_and_position_survive(self):
        prog = self.start()
        w = self.frame(prog)
        self.menu(prog, w, "g", "o", "i")  # ゲーム > オプション > 中級
        prog.wait_title(w[0], r"^Vitrel - 中級$")
        self.menu(prog, w, "g", "o", "c")  # ゲーム > オプション > チャレンジ
        prog.wait_title(w[0], r"^Vitrel! - 中級$")
        self.display.run("xdotool", "windowmove", "--sync", str(w[0]), "200", "150")
        end = time.time() + 5
        while time.time() < end and self.registry(r"HKCU\Software\Corvane\Vitrel\System", "PositionX") != 200:
            time.sleep(0.05)
        self.assertEqual(self.registry(r"HKCU\Software\Corvane\Vitrel\System", "PositionY"), 150)
        prog.stop()

        again = self.start()
        w2 = self.frame(again)
        self.assertEqual(w2[1], "Vitrel! - 中級")
        self.assertEqual((w2[2], w2[3]), (200, 150))
        self.assertEqual(w2[4], 18 * 32, "intermediate field width")
        self.assertTrue(vtdrive.Field(PATTERN, w2, 16, 12).is_field(again.shot(w2[0])))


class Robustness(Session):
    def check_runs_on_defaults(self, prog):
        w = self.frame(prog)
        self.assertEqual(w[1], "Vitrel - 初級")
        time.sleep(1.0)
        self.assertEqual([x[1] for x in prog.windows()], ["Vitrel - 初級"], "no message is shown")
        self.start_game(prog, w)

    def first_run(self, *settings):
        """A first start, stopped once it has saved its settings, then the settings given
        (key, name, number) added with vtreg."""
        prog = self.start()
        self.frame(prog)
        prog.stop()
        env = dict(os.environ, VT_HOME=self.home)
        for key, name, value in settings:
            subprocess.run([VTREG, "add", r"HKCU\Software\Corvane\Vitrel" "\\" + key, "/v", name,
                            "/t", "REG_DWORD", "/d", str(value), "/f"],
                           env=env, check=True, capture_output=True)

    def damage_random_bytes(self, hive):
        with open(hive, "wb") as f:
            f.write(bytes((i * 151 + 7) % 256 for i in range(6000)))
        return "registry.db", "not-a-hive", "初級"

    def damage_foreign_database(self, hive):
        import sqlite3
        db = sqlite3.connect(hive)
        db.execute("CREATE TABLE notes (body TEXT)")
        db.execute("INSERT INTO notes VALUES ('mine')")
        db.commit()
        db.close()
        return "registry.db", "not-a-hive", "初級"

    def damage_truncated(self, hive):
        self.first_run(("Option", "Level", 1))
        size = os.path.getsize(hive)
        self.assertGreater(size, 2 * 4096)
        with open(hive, "r+b") as f:
            f.truncate(size // 2 // 4096 * 4096)
        return "registry.db", "damaged", "初級"

    def damage_log_as_a_folder(self, hive):
        self.first_run(("Option", "Level", 1))
        os.mkdir(hive + "-wal")
        return "registry.db-wal", "damaged", "中級"  # the hive itself is whole, and kept

    def test_damaged_or_foreign_hive_is_moved_aside_and_a_fresh_one_saves(self):
        hive = os.path.join(self.home, "registry.db")
        for damage in (self.damage_random_bytes, self.damage_foreign_database,
                       self.damage_truncated, self.damage_log_as_a_folder):
            with self.subTest(damage.__name__):
                for name in os.listdir(self.home):
                    p = os.path.join(self.home, name)
                    if os.path.isdir(p) and not os.path.islink(p):
                        vtdrive.remove(p)
                    else:
                        os.remove(p)
                moved, tag, level = damage(hive)
                path = os.path.join(self.home, moved)
                before = None if os.path.isdir(path) else read_bytes(path)
                t0 = time.strftime("%Y%m%d-%H%M%S")
                prog = self.start()
                w = self.frame(prog)
                self.assertEqual(w[1], "Vitrel - " + level)
                time.sleep(0.5)
                self.assertEqual([x[1] for x in prog.windows()], [w[1]], "no message is shown")
                # It saves again: the place it is moved to.
                self.display.run("xdotool", "windowmove", "--sync", str(w[0]), "120", "80")
                end = time.time() + 5
                while time.time() < end and self.registry(r"HKCU\Software\Corvane\Vitrel\System", "PositionX") != 120:
                    time.sleep(0.05)
                self.assertEqual(self.registry(r"HKCU\Software\Corvane\Vitrel\System", "PositionY"), 80)
                prog.stop()
                t1 = time.strftime("%Y%m%d-%H%M%S")
                pattern = re.compile(re.escape(moved) + r"\." + tag + r"-(\d{8}-\d{6})$")
                aside = [n for n in os.listdir(self.home) if pattern.match(n)]
                self.assertEqual(len(aside), 1, sorted(os.listdir(self.home)))
                self.assertTrue(t0 <= pattern.match(aside[0]).group(1) <= t1, aside[0])
                kept = os.path.join(self.home, aside[0])
                if before is None:
                    self.assertTrue(os.path.isdir(kept))
                else:
                    self.assertEqual(read_bytes(kept), before, "kept whole")
                said = [line for line in prog.said.decode("utf-8", "replace").splitlines()
                        if self.home in line]
                self.assertEqual(len(said), 1, said)
                self.assertIn(path + " ", said[0])
                self.assertIn(kept, said[0])

    def test_links_in_the_settings_folder_are_not_followed(self):
        elsewhere = os.path.join(self.home, "elsewhere")
        os.mkdir(elsewhere)
        os.symlink(os.path.join(elsewhere, "registry.db"), os.path.join(self.home, "registry.db"))
        os.symlink(os.path.join(elsewhere, "vitr.lock"), os.path.join(self.home, "vitr.lock"))
        for exe, name in ((VITR32, "registry.db"), (VITR, "vitr.lock")):
            prog = self.start(exe)
            self.check_runs_on_defaults(prog)
            prog.stop()
            said = [line for line in prog.said.decode("utf-8", "replace").splitlines()
                    if os.path.join(self.home, name) in line]
            self.assertEqual(len(said), 1, prog.said)
            self.assertIn("symbolic link", said[0])
            self.assertEqual(os.listdir(elsewhere), [], "made at a link's target")
            self.assertTrue(os.path.islink(os.path.join(self.home, name)))

    def test_hive_that_cannot_be_read(self):
        hive = os.path.join(self.home, "registry.db")
        if os.geteuid() == 0:
            os.mkdir(hive)  # root reads any file; a folder in its place cannot be read as one
        else:
            with open(hive, "wb") as f:
                f.write(b"\0" * 4096)
            os.chmod(hive, 0)
        before = sorted(os.listdir(self.home))
        prog = self.start()
        self.check_runs_on_defaults(prog)
        prog.stop()
        if os.path.isdir(hive):
            self.assertEqual(os.listdir(hive), [])
        else:
            os.chmod(hive, 0o600)
            with open(hive, "rb") as f:
                self.assertEqual(f.read(), b"\0" * 4096)
        self.assertEqual(sorted(os.listdir(self.home)), before)

    def test_two_copies_both_record_their_scores(self):
        a = self.start()
        wa = self.frame(a)
        b = self.start()
        wb = self.frame(b)
        self.display.run("xdotool", "windowmove", "--sync", str(wb[0]), "600", "0")
        wb = b.wait_window(r"^Vitrel - ")
        scores = []
        for prog, w in ((a, wa), (b, wb)):
            field, _ = self.start_game(prog, w)
            score, _ = vtdrive.play_to_end(prog, field)
            self.close_dialog(prog, r"^ハイスコア - ")
            scores.append(score)
        self.assertIsNone(a.proc.poll())
        self.assertIsNone(b.proc.poll())
        stored = [self.registry(HISCORE_KEY, n) for n in PLACES]
        self.assertEqual(sorted(stored, reverse=True)[:2], sorted(scores, reverse=True),
                         "both copies' scores are kept: %r" % stored)


class Install(Session):
    def test_launcher_starts_the_program_in_its_data_folder(self):
        prefix = os.path.join(self.home, "prefix")
        r = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        # The folders the build was configured with (the package's build lays out a game).
        with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
            cache = dict(re.findall(r"(?m)^(\w+):\w+=(.*)$", f.read()))
        games, data = cache["VT_INSTALL_GAMEDIR"], cache["VT_INSTALL_DATADIR"]
        # Every catalogue of po/LINGUAS, in the folder of its language.
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "po",
                               "LINGUAS"), encoding="utf-8") as f:
            catalogues = ["share/locale/%s/LC_MESSAGES/vitrel.mo" % code
                          for line in f for code in line.split("#", 1)[0].split()]
        for f in [games + "/vitr32", games + "/vitr", cache["CMAKE_INSTALL_BINDIR"] + "/vtreg",
                  "share/applications/vitr32.desktop", "share/applications/vitr.desktop",
                  "share/metainfo/org.vitrel.Vitrel.metainfo.xml",
                  "share/icons/hicolor/32x32/apps/vitrel.png", data + "/BLOCK.BMP"] + catalogues:
            self.assertTrue(os.path.exists(os.path.join(prefix, f)), f)
        with open(os.path.join(prefix, "share/icons/hicolor/32x32/apps/vitrel.png"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        # Started from elsewhere, as a menu entry would, the launcher finds the pattern.
        p = vtdrive.Program(self.display, os.path.join(prefix, games, "vitr32"), "/", os.path.join(self.home, "user"))
        self.programs.append(p)
        w = self.frame(p)
        self.assertTrue(vtdrive.Field(PATTERN, w, 12, 9).is_field(p.shot(w[0])))


class Sixteen(Session):
    def ini(self):
        path = os.path.join(self.home, "VITR.INI")
        return open(path, "rb").read().decode("cp932") if os.path.exists(path) else ""

    def test_title_and_about_box(self):
        prog = self.start(VITR)
        w = self.frame(prog)
        self.assertEqual(w[1], "Vitrel - 初級")
        # AdjustWindowRect's frame holds exactly the field below the menu bar.
        self.assertEqual(w[4], 448)
        self.assertTrue(vtdrive.Field(PATTERN, w, 12, 9).is_field(prog.shot(w[0])))
        self.menu(prog, w, "h", "a")  # ヘルプ > バージョン情報
        about = prog.wait_window(r"のバージョン情報$", 5)
        self.assertEqual(about[1], "Vitrel for Windows のバージョン情報")

    def test_second_copy_ends_with_one_and_shows_nothing(self):
        first = self.start(VITR)
        self.frame(first)
        second = self.start(VITR)
        second.proc.wait(10)
        self.assertEqual(second.proc.returncode, 1)
        self.assertEqual(second.windows(), [])
        self.assertIsNone(first.proc.poll())

    def test_a_copy_that_ends_leaves_no_lock_file(self):
        for end in ("exit command", "SIGTERM"):
            prog = self.start(VITR)
            w = self.frame(prog)
            self.assertTrue(os.path.exists(os.path.join(self.home, "vitr.lock")), end)
            if end == "SIGTERM":
                prog.proc.terminate()
            else:
                self.menu(prog, w, "g", "x")  # ゲーム > Vitrelの終了
            prog.proc.wait(10)
            self.assertEqual(prog.proc.returncode, 0, end)
            names = sorted(os.listdir(self.home))
            self.assertIn("VITR.INI", names, end)  # its settings were saved under the lock
            self.assertEqual([n for n in names if n.endswith(".lock")], [], end)

    def test_game_writes_hiscore1_and_leaves_vitr32_alone(self):
        other = self.start(VITR32)
        wo = self.frame(other)
        self.display.run("xdotool", "windowmove", "--sync", str(wo[0]), "600", "0")
        prog = self.start(VITR)
        w = self.frame(prog)
        field, _ = self.start_game(prog, w)
        score, _ = vtdrive.play_to_end(prog, field)
        self.close_dialog(prog, r"^ハイスコア - ノーマル$")
        text = self.ini()
        m = re.search(r"\[HISCORE1\][^\[]*?^BEGINER1=(\d+)", text, re.M | re.I)
        self.assertIsNotNone(m, text)
        self.assertEqual(int(m.group(1)), score)
        self.assertIsNone(other.proc.poll())
        self.assertEqual(other.title(wo[0]), "Vitrel - 初級")
        self.assertEqual(self.registry(HISCORE_KEY, "Begin1"), 0)


if __name__ == "__main__":
    unittest.main()

"""End-to-end tests of the interface's two languages, read as a screen reader reads them:
each test starts a D-Bus session and the accessibility bus of its own, runs the real program
with Qt's accessibility on, and reads the menus, titles, dialogs and message boxes from the
program's accessible tree. Keys and clicks go in through xdotool as in e2e_test.py.

Paths come from the environment: VT_E2E_VITR32, VT_E2E_VITR, VT_E2E_VTREG, VT_E2E_DATA."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_test  # noqa: E402
import vtdrive  # noqa: E402

VITR32, VITR, DATA = vtdrive.VITR32, vtdrive.VITR, vtdrive.DATA
PATTERN = vtdrive.Pattern(os.path.join(DATA, "BLOCK.BMP")) if DATA else None
ENGLISH = {"LANGUAGE": "en"}
DEFAULT = {"LANG": "C"}  # neither en nor ja: the programs' own Japanese
SEP = "-"
FIGURE = r"\d{1,3}(,\d{3})*"

# What each language shows. A menu is its items in order, (label, access key), SEP for a
# separator; a label's shortcut follows it after a tab, as the menu draws it.
TEXTS = {
    "en": {
        "beginner": "Beginner",
        "app": "Vitrel",
        "bar": [("Game", "G"), ("Help", "H")],
        "game": [("New Game\tF2", "N"), SEP, ("Options", "O"), ("Customize", "C"),
                 ("High Scores...", "H"), SEP, ("Quit", "Q")],
        "options": [("Normal", "R"), ("Challenge", "C"), SEP, ("Beginner", "B"),
                    ("Intermediate", "I"), ("Expert", "E"), SEP, ("Show Hints", "H")],
        "customize": lambda music: [("Tile Pattern...", "P"), ("Music File...", "F"), SEP,
                                    ("Large Tiles", "L"), ("Always on Top", "T"), SEP,
                                    ("Music", "M"), ("Sound Effects", "S")],
        "help": [("How to Play...\tF1", "H"), ("Tips...", "T"), SEP, ("About Vitrel...", "A")],
        # The tile pattern chooser: its title and the layer's labels and buttons in it.
        "chooser": ("Change Tile Pattern", ["Look in:", "File name:", "Files of type:"],
                    ["Open", "Cancel"]),
        "hiscore": "High Scores - Normal",
        "hiscore_challenge": "High Scores - Challenge",
        "hiscore_labels": ["Beginner", "Intermediate", "Expert", "1st:", "2nd:", "3rd:", "4th:",
                           "5th:", "Your score:"],
        "hiscore_buttons": [("OK", None), ("Reset", "R")],
        "reset": "Reset these high scores?",
        "quit": "A game is in progress. Quit anyway?",
        "answers": ["OK", "Cancel"],
        # A paragraph is one label, whatever lines it wraps to.
        "howto": ("How to Play Vitrel", [
            "● Rules",
            "Only blocks in the top row or next to an empty cell can be removed. Every color "
            "with at least two such blocks lights up; click a lit block to remove all lit "
            "blocks of that color at once, wherever they are. The blocks above them fall "
            "down. When no color has two such blocks left, the stage is over.",
            "The normal game is one stage played for score. The challenge game goes on to a "
            "fresh stage, score carried over, whenever you empty the field completely; it "
            "ends when blocks are left that cannot be removed.",
            "● Controls",
            "Mouse: click a lit block to remove it together with the other lit blocks of its "
            "color. Click the two lamps in the middle of the top row to start a game, a "
            "corner lamp to start again. Right-click for the game menu.",
            "Keyboard: F2 or Enter starts a new game; F1 shows this help.",
        ]),
        "tips": ("Vitrel Tips", [
            "● Scoring",
            "Removing n blocks at once scores (n − 1)² points: 2 blocks score 1\u00a0point, "
            "3 blocks 4\u00a0points and 4 blocks 9\u00a0points. The knack is to let many "
            "blocks of one color light up before you remove them.",
            "● Difficulty",
            "The number of colors and the size of the field depend on the level:",
            "Beginner", "Intermediate", "Expert",
            "Colors:", "5", "6", "7",
            "Field size:", "12 × 9", "16 × 12", "20 × 15",
        ]),
        # The About box of each program: its title, then its labels (a pattern where the
        # machine puts a figure).
        "about": {
            "vitr32": ("About Vitrel for Win32", [
                "Vitrel for Win32", "Version 1.00", "Total physical memory:",
                "Free physical memory:", "Physical memory in use:",
                re.compile(FIGURE + " KB"), re.compile(FIGURE + " KB"), re.compile(r"\d+%")]),
            "vitr": ("About Vitrel for Windows", [
                "Vitrel for Windows", "Version 1.00",
                re.compile(r"(Unknown|Real|Enhanced) mode"), "Memory:", "System resources:",
                re.compile(FIGURE + " [KMGT]B free"), re.compile(r"\d+% free")]),
        },
    },
    "ja": {
        "beginner": "初級",
        "app": "Vitrel",
        "bar": [("ゲーム(G)", "G"), ("ヘルプ(H)", "H")],
        "game": [("スタート(N)\tRet", "N"), SEP, ("オプション(O)", "O"), ("カスタマイズ(C)", "C"),
                 ("ハイスコア(H)...", "H"), SEP, ("Vitrelの終了(X)", "X")],
        "options": [("ノーマル(R)", "R"), ("チャレンジ(C)", "C"), SEP, ("初級(B)", "B"),
                    ("中級(I)", "I"), ("上級(E)", "E"), SEP, ("ヒント表示(H)", "H")],
        # The music switch's access key is B in vitr32 and M in vitr.
        "customize": lambda music: [("模様の変更(P)...", "P"), ("ＢＧＭの変更(M)...", "M"), SEP,
                                    ("拡大して表示(Z)", "Z"), ("常に手前に表示(T)", "T"), SEP,
                                    ("ＢＧＭ(%s)" % music, music), ("効果音(S)", "S")],
        "help": [("遊びかた(P)...\tHelp", "P"), ("マル得情報(I)...", "I"), SEP,
                 ("バージョン情報(A)...", "A")],
        "hiscore": "ハイスコア - ノーマル",
        "hiscore_challenge": "ハイスコア - チャレンジ",
        "hiscore_labels": ["初級", "中級", "上級", "1st:", "2nd:", "3rd:", "4th:", "5th:", "Score:"],
        "hiscore_buttons": [("OK", None), ("ﾘｾｯﾄ(R)", "R")],
        "reset": "リセットしますか？",
        "quit": "プレイ中ですが、終了してもよろしいですか？",
        "answers": ["OK", "キャンセル"],
        "howto": ("Vitrel の遊びかた", [
            "●Vitrel のルール",
            "　最上段または境界上にある同じ色のブロックを、２個以",
            "上を１組として取り除いていきます。取りきれないブロッ",
            "クが残ってしまうとゲームオーバーです。",
            "　１面で得点を競うノーマルゲームと、全てのブロックを",
            "取りきると次の面に進むことができるチャレンジゲームの",
            "２種類のゲームが用意されています。",
            "●Vitrel の操作方法",
            "　マウス: フィールド画面を直接クリックして操作します。",
            "　　左ボタン　ブロックを取り除きます。",
            "　キーボード: 使用しません。",
        ]),
        "tips": ("Vitrel マル得情報", [
            "●得点について",
            "　得点は、１組ｎ個のブロックにつき、(ｎ－１)の２乗が",
            "加算されます。２個消した場合は１点ですが、３個、４個",
            "と消した場合は、４点、９点と増加します。なるべく多く",
            "のブロックを溜めて消すのがコツです。",
            "●難易度について",
            "　出現するブロックの種類と画面サイズは、レベルによっ",
            "て変化します。",
            "　　　　　　（初級）　　（中級）　　（上級）",
            "　ブロック:　５種類　　　６種類　　　７種類",
            "　サイズ:　　９ｘ１２　１２ｘ１６　１５ｘ２０",
        ]),
        "about": {
            "vitr32": ("Vitrel for Win32 のバージョン情報", [
                "Vitrel for Win32", "Version 1.00", "全物理メモリ:", "空き物理メモリ:",
                "物理メモリ使用率:",
                re.compile(FIGURE + " KB"), re.compile(FIGURE + " KB"), re.compile(r"\d+ %")]),
            "vitr": ("Vitrel for Windows のバージョン情報", [
                "Vitrel for Windows", "Version 1.00",
                re.compile("(？|リアル|エンハンスド) モード"), "メモリ:", "システム リソース:",
                re.compile(FIGURE + " [KMGT]B 使用可能"), re.compile(r"\d+% 使用可能")]),
        },
    },
}


class Session(e2e_test.Session):
    """The end-to-end session, with the accessibility bus of this test process."""

    def setUp(self):
        super().setUp()
        self.a11y = vtdrive.Accessibility.session()

    def start(self, exe, language):
        p = vtdrive.Program(self.display, exe, DATA, self.home, language=language,
                            desktop=self.a11y.env)
        self.programs.append(p)
        return p

    # What the player reads, from the accessibility bus; keys go to the X window of the
    # same title.

    def window(self, prog, name, role=None, timeout=10.0):
        """The accessible window named exactly name, and its X window's id."""
        pattern = "^%s$" % re.escape(name)
        w = self.a11y.wait_window(prog, pattern, timeout,
                                  lambda w: role is None or w.role == role)
        return w, prog.wait_window(pattern, 5)[0]

    def frame_named(self, prog, wid, name):
        """Waits until the frame is named name, on the bus and in its X title."""
        prog.wait_title(wid, "^%s$" % re.escape(name))
        return self.a11y.wait_window(prog, "^%s$" % re.escape(name), 5)

    def check_menu(self, items, expected, where):
        got = [SEP if i.role == "separator" else (i.name, self.access_key(i)) for i in items]
        self.assertEqual(got, expected, where)

    @staticmethod
    def access_key(item):
        keys = [k for k in item.keys if k]
        m = re.match(r"^Alt\+(.)$", keys[0]) if keys else None
        return m.group(1).upper() if m else None

    def open_menu(self, prog, wid, *keys):
        """Opens a drop-down with Alt and its access key, then the items' keys; the items of
        the innermost open one."""
        prog.key(wid, "alt+" + keys[0])
        for k in keys[1:]:
            self.wait_drop_down(prog)
            self.display.run("xdotool", "key", k)
        return self.wait_drop_down(prog, len(keys))

    def choose(self, prog, wid, keys):
        """Opens the menus on the way with their access keys and chooses the last item."""
        self.open_menu(prog, wid, *keys[:-1])
        self.display.run("xdotool", "key", keys[-1])

    def wait_drop_down(self, prog, depth=1):
        end = time.time() + 5
        frames = []
        while time.time() < end:
            frames = [w for w in self.a11y.windows(prog) if w.all("menu bar")]
            if frames:
                shown = [m for m in frames[0].all("popup menu") if m.showing]
                if len(shown) >= depth:
                    items = [i for i in shown[-1].children if i.showing]
                    if items:
                        return items
            time.sleep(0.1)
        self.fail("no drop-down %d deep opened: %r" % (depth, frames))

    def close_menus(self, prog):
        end = time.time() + 5
        while time.time() < end:
            frames = [w for w in self.a11y.windows(prog) if w.all("menu bar")]
            if frames and not any(m.showing for m in frames[0].all("popup menu")):
                # One more Esc leaves the menu bar itself.
                self.display.run("xdotool", "key", "Escape")
                return
            self.display.run("xdotool", "key", "Escape")
            time.sleep(0.15)
        self.fail("the drop-downs stay open")

    def check_labels(self, window, expected):
        labels = window.names("label")
        self.assertEqual(len(labels), len(expected), "%s: %r" % (window.name, labels))
        for got, want in zip(labels, expected):
            if isinstance(want, str):
                self.assertEqual(got, want, window.name)
            else:
                self.assertRegex(got, "^%s$" % want.pattern, window.name)

    def check_buttons(self, window, expected):
        got = [(b.name, self.access_key(b)) for b in window.all("push button")]
        self.assertEqual(got, expected, window.name)

    def box(self, prog, text, texts):
        """The message box saying text, with OK and Cancel, and its X window."""
        shown, bid = self.window(prog, texts["app"], role="alert", timeout=5)
        self.assertEqual(shown.names("label"), [text])
        self.assertEqual(shown.names("push button"), texts["answers"])
        return shown, bid

    def dismiss(self, prog, wid, name, key="Return"):
        prog.key(wid, key)
        self.a11y.wait_gone(prog, "^%s$" % re.escape(name))

    def hiscores(self, prog, texts, title=None):
        """The high-score dialog and its figures: the 15 places, level by level, then the
        last game's score; a star marks the entry just made."""
        d, did = self.window(prog, title or texts["hiscore"], role="dialog")
        labels = d.names("label")
        head = texts["hiscore_labels"]
        self.assertEqual(labels[:len(head)], head)
        figures = labels[len(head):]
        self.assertEqual(len(figures), 16, labels)
        self.check_buttons(d, texts["hiscore_buttons"])
        return d, did, figures

    def start_game(self, prog, wid, cols=12, rows=9, app="Vitrel"):
        w = prog.wait_window("^" + re.escape(app))
        field = vtdrive.Field(PATTERN, w, cols, rows)
        prog.key(wid, "F2")
        end = time.time() + 5
        while time.time() < end:
            if field.lit_cells(prog.shot(wid)):
                return field
            time.sleep(0.05)
        self.fail("no lit blocks within 5 s of F2")


def keys_to(texts, menu, *items):
    """The access keys that open the menu bar's menu ("game" or "help"), then its items by
    position."""
    keys = [texts["bar"][("game", "help").index(menu)][1]] + [texts[menu][i][1] for i in items]
    return [k.lower() for k in keys]


class LanguageTexts(Session):
    """A whole run in one language: menus, titles, a game to its end, the high scores and
    their reset question, the help boxes, About and the quit question."""

    def whole_run(self, exe, language, lang):
        self.run_through(exe, language, TEXTS[lang])

    def run_through(self, exe, language, texts):
        name = os.path.basename(exe)
        beginner = texts["beginner"]
        app = texts["app"]
        prog = self.start(exe, language)
        idle = "%s - %s" % (app, beginner)
        frame, wid = self.window(prog, idle)
        self.assertEqual(prog.title(wid), idle)

        # The menu bar and each drop-down, opened as the player opens them.
        bar = frame.all("menu bar")
        self.assertEqual(len(bar), 1)
        self.check_menu(bar[0].children, texts["bar"], "menu bar")
        music = "B" if name == "vitr32" else "M"
        for keys, expected in ((keys_to(texts, "game"), texts["game"]),
                               (keys_to(texts, "game", 2), texts["options"]),
                               (keys_to(texts, "game", 3), texts["customize"](music)),
                               (keys_to(texts, "help"), texts["help"])):
            self.check_menu(self.open_menu(prog, wid, *keys), expected, "+".join(keys))
            self.close_menus(prog)
            self.frame_named(prog, wid, idle)

        # A game to its end: the play title, then the result.
        field = self.start_game(prog, wid, app=app)
        self.frame_named(prog, wid, "%s - 0" % beginner)
        score, steps = vtdrive.play_to_end(prog, field, result=texts["hiscore"].split(" - ")[0])
        self.assertGreater(len(steps), 1)
        self.assertEqual(self.a11y.wait_window(prog, r" - \d+$").name, "%s - %d" % (beginner, score))
        d, did, figures = self.hiscores(prog, texts)
        self.assertEqual(figures, ["☆ %d" % score] + ["0"] * 14 + [str(score)],
                         "the new first place of the beginner level, starred")

        # Reset asks first; Cancel keeps the scores.
        prog.key(did, "alt+r")
        _, bid = self.box(prog, texts["reset"], texts)
        self.dismiss(prog, bid, texts["app"], "Escape")
        _, did, again = self.hiscores(prog, texts)
        self.assertEqual(again, figures)
        self.dismiss(prog, did, texts["hiscore"])
        self.frame_named(prog, wid, idle)

        # How to play (F1), the tips and About from the help menu.
        for keys, (title, labels) in ((None, texts["howto"]),
                                      (keys_to(texts, "help", 1), texts["tips"]),
                                      (keys_to(texts, "help", 3), texts["about"][name])):
            if keys is None:
                prog.key(wid, "F1")
            else:
                self.choose(prog, wid, keys)
            d, did = self.window(prog, title, role="dialog")
            self.check_labels(d, labels)
            self.assertEqual(d.names("push button"), ["OK"])
            self.dismiss(prog, did, title)

        # The tile pattern chooser, where the language has the expectations: the title and
        # the layer's words, and no text of the chooser cut or unreadable.
        if "chooser" in texts:
            title, labels, buttons = texts["chooser"]
            pattern_key = texts["customize"](music)[0][1].lower()
            self.choose(prog, wid, keys_to(texts, "game", 3) + [pattern_key])
            d, did = self.window(prog, title, role="dialog")
            shown = d.names("label")
            for want in labels:
                self.assertIn(want, shown)
            names = d.names("push button")
            for want in buttons:
                self.assertIn(want, names)
            for text in shown + names:
                self.assertNotIn("\ufffd", text)
                self.assertNotIn("?", text)
            self.dismiss(prog, did, title, "Escape")
            self.frame_named(prog, wid, idle)

        # Quitting during a game asks; Cancel keeps the game, OK ends the program.
        self.start_game(prog, wid, app=app)
        self.frame_named(prog, wid, "%s - 0" % beginner)
        for answer in ("Escape", "Return"):
            self.choose(prog, wid, keys_to(texts, "game", 6))
            _, bid = self.box(prog, texts["quit"], texts)
            prog.key(bid, answer)
            if answer == "Escape":
                self.a11y.wait_gone(prog, "^%s$" % texts["app"])
                self.assertIsNone(prog.proc.poll(), "Cancel keeps the program")
                self.frame_named(prog, wid, "%s - 0" % beginner)
        prog.proc.wait(5)
        self.assertEqual(prog.proc.returncode, 0)

    def test_vitr32_in_the_english_language(self):
        self.whole_run(VITR32, ENGLISH, "en")

    def test_vitr_in_the_english_language(self):
        self.whole_run(VITR, ENGLISH, "en")

    def test_vitr32_in_the_default_language(self):
        self.whole_run(VITR32, DEFAULT, "ja")

    def test_vitr_in_the_default_language(self):
        self.whole_run(VITR, DEFAULT, "ja")


class LanguageShared(Session):
    """Settings and high scores belong to the player, whatever the language."""

    def test_scores_level_and_mode_kept_across_languages(self):
        en, ja = TEXTS["en"], TEXTS["ja"]
        prog = self.start(VITR32, ENGLISH)
        _, wid = self.window(prog, "Vitrel - Beginner")
        field = self.start_game(prog, wid)
        score, _ = vtdrive.play_to_end(prog, field, result="High Scores")
        _, did, figures = self.hiscores(prog, en)
        self.assertEqual(figures[0], "☆ %d" % score)
        self.dismiss(prog, did, en["hiscore"])
        # Intermediate and Challenge from the English menus, then Quit.
        for keys, title in ((("o", "i"), "Vitrel - Intermediate"),
                            (("o", "c"), "Vitrel! - Intermediate")):
            self.choose(prog, wid, ["g", *keys])
            self.frame_named(prog, wid, title)
        self.choose(prog, wid, ["g", "q"])
        prog.proc.wait(5)
        self.assertEqual(prog.proc.returncode, 0)

        again = self.start(VITR32, DEFAULT)
        _, wid = self.window(again, "Vitrel! - 中級")
        options = self.open_menu(again, wid, "g", "o")
        # Hints are on from the first start.
        self.assertEqual([i.name for i in options if i.checked],
                         ["チャレンジ(C)", "中級(I)", "ヒント表示(H)"])
        self.close_menus(again)
        self.choose(again, wid, ["g", "h"])
        _, did, figures = self.hiscores(again, ja, ja["hiscore_challenge"])
        self.assertEqual(figures[:15], ["0"] * 15, "no challenge game was played")
        self.dismiss(again, did, ja["hiscore_challenge"])
        self.choose(again, wid, ["g", "o", "r"])  # ノーマル
        self.frame_named(again, wid, "Vitrel - 中級")
        self.choose(again, wid, ["g", "h"])
        _, did, figures = self.hiscores(again, ja)
        self.assertEqual(figures[:15], [str(score)] + ["0"] * 14,
                         "the English game's score, first among beginners")


# The test catalogue's language: every English text with a, e, o and i written as "ä", "é",
# Cyrillic "о" and "中", so that Latin accents, Cyrillic and Chinese all cross every path a
# text takes; digits, conversions, "&" and the shortcut names stay as they are.
PSEUDO = str.maketrans({"a": "ä", "e": "é", "o": "о", "i": "中"})


def pseudo(value):
    """The test catalogue's form of an English expectation (a text, a pattern, a table)."""
    if isinstance(value, str):
        return value.translate(PSEUDO)
    if isinstance(value, re.Pattern):
        return re.compile(value.pattern.translate(PSEUDO))
    if isinstance(value, (list, tuple)):
        return type(value)(pseudo(v) for v in value)
    if isinstance(value, dict):
        return {k: pseudo(v) for k, v in value.items()}
    if callable(value):
        return lambda *args: pseudo(value(*args))
    return value


def po_entries(path):
    """The entries of a catalogue template: (comment and flag lines, context, msgid), the
    strings unquoted. Read from msgcat's unwrapped form."""
    text = subprocess.run(["msgcat", "--no-wrap", path], check=True, capture_output=True,
                          text=True).stdout
    entries = []
    for block in text.split("\n\n"):
        fields = {}
        head = []
        for line in block.splitlines():
            m = re.match(r'^(msgctxt|msgid|msgstr) "(.*)"$', line)
            if m:
                fields[m.group(1)] = m.group(2)
            elif line.startswith("#,"):
                head.append(line)
        if fields.get("msgid"):
            entries.append((head, fields.get("msgctxt"), fields["msgid"]))
    return entries


ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}


def unquote(s):
    return re.sub(r'\\(.)', lambda m: ESCAPES.get(m.group(1), m.group(0)), s)


def quote(s):
    out = s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t")
    return '"%s"' % out


CATALOGUE_HEADER = """msgid ""
msgstr ""
"Project-Id-Version: vitrel\\n"
"PO-Revision-Date: 2027-01-01 00:00+0000\\n"
"Last-Translator: Vitrel tests\\n"
"Language-Team: Vitrel tests\\n"
"Language: %s\\n"
"MIME-Version: 1.0\\n"
"Content-Type: text/plain; charset=UTF-8\\n"
"Content-Transfer-Encoding: 8bit\\n"

"""


class Scratch:
    """A scratch copy of the tree with test catalogues of the given codes added the way a
    translator adds a language: po/<code>.po and its line in po/LINGUAS, nothing else. The
    copy's build compiles them; the programs of this build run from the copy's bin/, where
    they find the copy's catalogues beside them."""

    def __init__(self, codes):
        src = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        self.root = tempfile.mkdtemp(prefix="vt-e2e-catalogue-")
        tree = os.path.join(self.root, "tree")
        # The sources only: no repository, no build folder (this one may be inside the tree,
        # as a package's is), no package being made.
        builds = {os.path.realpath(os.environ.get("VT_E2E_BUILD", os.path.join(src, "build")))}
        shutil.copytree(src, tree, ignore=lambda d, names: [
            n for n in names
            if n == ".git" or os.path.realpath(os.path.join(d, n)) in builds
            or (d == src and (n.startswith("build") or n.startswith("obj-") or n == "debian"))])
        entries = po_entries(os.path.join(tree, "po", "vitrel.pot"))
        # The test's catalogues alone: the locales the tests name (fr_CA, de:fr) are of
        # languages the tree itself may have catalogues of.
        open(os.path.join(tree, "po", "LINGUAS"), "w").close()
        for code in codes:
            with open(os.path.join(tree, "po", code + ".po"), "w", encoding="utf-8") as po:
                po.write(CATALOGUE_HEADER % code)
                for head, context, msgid in entries:
                    po.write("".join(h + "\n" for h in head if "fuzzy" not in h))
                    if context is not None:
                        po.write("msgctxt %s\n" % quote(unquote(context)))
                    po.write("msgid %s\nmsgstr %s\n\n" % (
                        quote(unquote(msgid)), quote(pseudo(unquote(msgid)))))
            with open(os.path.join(tree, "po", "LINGUAS"), "a") as linguas:
                linguas.write(code + "\n")
        build = os.path.join(tree, "build")
        subprocess.run(["cmake", "-S", tree, "-B", build, "-DVT_TESTS=OFF", "-DVT_BENCH=OFF"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "--target", "vt_catalogues"], check=True,
                       stdout=subprocess.DEVNULL)
        os.makedirs(os.path.join(build, "bin"), exist_ok=True)
        self.programs = {}
        for exe in (VITR32, VITR):
            copy = os.path.join(build, "bin", os.path.basename(exe))
            shutil.copy2(exe, copy)
            self.programs[exe] = copy

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class CatalogueLanguage(LanguageTexts):
    """A language of its own catalogue, added as one file and one line: chosen by its locale
    alone, and every menu, title, dialog and box shows the catalogue's texts whole."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = Scratch(["eo", "fr"])

    @classmethod
    def tearDownClass(cls):
        cls.scratch.remove()

    def test_vitr32_in_a_catalogues_language(self):
        self.run_through(self.scratch.programs[VITR32], {"LANG": "eo.UTF-8"}, pseudo(TEXTS["en"]))

    def test_vitr_in_a_catalogues_language(self):
        self.run_through(self.scratch.programs[VITR], {"LANG": "eo.UTF-8"}, pseudo(TEXTS["en"]))

    def test_each_locale_finds_the_language_it_names(self):
        en, ja = TEXTS["en"], TEXTS["ja"]
        french = "%s - %s" % (pseudo(en["app"]), pseudo(en["beginner"]))
        rows = [
            ({"LANG": "nl_NL.UTF-8"}, "Vitrel - " + en["beginner"]),  # a language we lack
            ({"LANG": "fr_CA.UTF-8"}, french),                       # fr without Canada
            ({"LANGUAGE": "de:fr", "LANG": "de_DE.UTF-8"}, french),  # the first one we have
            ({"LANG": "C"}, "Vitrel - " + ja["beginner"]),
            ({"LANG": "C.UTF-8"}, "Vitrel - " + ja["beginner"]),
            ({"LANG": ""}, "Vitrel - " + ja["beginner"]),             # no locale at all
        ]
        japanese = []
        for env, title in rows:
            with self.subTest(env=env):
                prog = self.start(self.scratch.programs[VITR32], env)
                _, wid = self.window(prog, title)
                self.assertEqual(prog.title(wid), title)
                if title.endswith(ja["beginner"]):
                    time.sleep(0.3)  # the first frame drawn
                    japanese.append(prog.shot(wid))
                prog.proc.terminate()  # the session's end
                prog.proc.wait(5)
        # C, C.UTF-8 and no locale: the same Japanese window, pixel for pixel.
        self.assertEqual(len(japanese), 3)
        for shot in japanese[1:]:
            self.assertEqual((shot.width, shot.height), (japanese[0].width, japanese[0].height))
            self.assertEqual(shot.data, japanese[0].data)


if __name__ == "__main__":
    unittest.main()

"""Checks of the Debian package that tools/package built: Debian's own checkers, the icons,
the man pages in English and Japanese, the catalogues and the translated desktop entries and
metainfo, the dependencies, the unpacked package started under Xvfb, and the package
installed into this machine with apt, started from its menu entries, tested by autopkgtest,
then removed and purged. The desktop entries and metainfo the build folder makes are checked
the same way (BuildTree), with no package.

The folders come from the environment: VT_PACKAGE_DIR (the .deb, the -dbgsym .deb and the
.changes of one build), VT_BUILD_DIR (the build folder, for BuildTree)."""

import glob
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "sound"))
import vtdrive  # noqa: E402
from e2e_sound_test import AudioProgram, BYTES_PER_SECOND, peak  # noqa: E402

PACKAGE_DIR = os.environ.get("VT_PACKAGE_DIR", "")
BUILD_DIR = os.environ.get("VT_BUILD_DIR", "")
SOURCE_DIR = os.path.normpath(os.path.join(HERE, "..", ".."))
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
DESKTOP_FILES = ("vitr32.desktop", "vitr.desktop")
METAINFO = "org.vitrel.Vitrel.metainfo.xml"
# The first four bytes of a compiled catalogue, in either byte order.
MO_MAGIC = (b"\xde\x12\x04\x95", b"\x95\x04\x12\xde")
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
# Debian's General MIDI soundfont, a link the font packages set through update-alternatives.
ALTERNATIVE = "/usr/share/sounds/sf2/default-GM.sf2"
# A space between two characters outside ASCII: never right in Japanese text.
SPACE_IN_JAPANESE = re.compile(r"[^\x00-\x7f] +[^\x00-\x7f]")

# Each manual page: name, section, the headings it has beside those of every page, and the
# environment it documents. Each is in English under usr/share/man and in Japanese under
# usr/share/man/ja.
LOCALE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")
MAN_PAGES = (
    ("vitr32", 6, ("ARGUMENTS",), ("VT_HOME",) + LOCALE_VARIABLES),
    ("vitr", 6, ("ARGUMENTS",), ("VT_HOME",) + LOCALE_VARIABLES),
    ("vtreg", 1, ("COMMANDS", "OPTIONS", "EXIT STATUS", "EXAMPLES"), ("VT_HOME",)),
)
EVERY_PAGE_HAS = ("NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "FILES", "SEE ALSO")
# The headings of the pages in Japanese; the folders under usr/share/man, each with the
# headings of its language.
JAPANESE_HEADINGS = {
    "NAME": "名前", "SYNOPSIS": "書式", "DESCRIPTION": "説明", "ENVIRONMENT": "環境変数",
    "FILES": "ファイル", "SEE ALSO": "関連項目", "ARGUMENTS": "引数", "COMMANDS": "コマンド",
    "OPTIONS": "オプション", "EXIT STATUS": "終了ステータス", "EXAMPLES": "例"}
MAN_LANGUAGES = {"": {h: h for h in JAPANESE_HEADINGS}, "ja": JAPANESE_HEADINGS}


def the_one(pattern):
    found = glob.glob(os.path.join(PACKAGE_DIR, pattern))
    if len(found) != 1:
        raise AssertionError("expected one %s in %s, found %r" % (pattern, PACKAGE_DIR, found))
    return found[0]


def deb():
    return the_one("vitrel_*.deb")


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, **kw)


def collapsed(element):
    """An element's text as AppStream shows it: XML whitespace runs collapsed to one space."""
    return re.sub(r"[ \t\r\n]+", " ", "".join(element.itertext())).strip()


def linguas(source):
    """The catalogues' codes that po/LINGUAS of a source tree names: white space between
    them, "#" to the end of a line a comment."""
    with open(os.path.join(source, "po", "LINGUAS"), encoding="utf-8") as f:
        return [code for line in f for code in line.split("#", 1)[0].split()]


def desktop_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


def desktop_keys(path):
    return dict(line.split("=", 1) for line in desktop_lines(path) if "=" in line)


def elements(root, leave_out=()):
    """The elements of a metainfo in document order, each as its tag, its attributes and its
    own text with the white space collapsed; those in a language of leave_out left out."""
    return [(e.tag, sorted(e.attrib.items()), re.sub(r"\s+", " ", e.text or "").strip())
            for e in root.iter() if e.get(XML_LANG) not in leave_out]


class Translations:
    """The desktop entries and metainfo under self.share (share/applications, share/metainfo)
    and the catalogues under share/locale, against the templates and po/LINGUAS of the source
    tree self.source they were made from."""

    def test_made_from_their_templates_with_the_japanese_as_written(self):
        # The made files are the templates with each catalogue's translations added: nothing
        # of the template is lost or changed, the hand-written Japanese included, and no
        # language has a text twice.
        codes = linguas(self.source)
        translated = re.compile(r"^[A-Za-z0-9-]+\[(%s)\]=" % "|".join(map(re.escape, codes)))
        for name in DESKTOP_FILES:
            with self.subTest(name=name):
                made = desktop_lines(os.path.join(self.share, "applications", name))
                template = desktop_lines(os.path.join(self.source, "shell/desktop", name + ".in"))
                self.assertEqual([line for line in made if not (codes and translated.match(line))],
                                 template)
        made = ET.parse(os.path.join(self.share, "metainfo", METAINFO)).getroot()
        template = ET.parse(os.path.join(self.source, "shell/desktop", METAINFO + ".in")).getroot()
        self.assertEqual(elements(made, codes), elements(template))
        for tag in ("name", "summary"):
            languages = [e.get(XML_LANG) for e in made.findall(tag)]
            self.assertEqual(len(languages), len(set(languages)), (tag, languages))

    def test_every_catalogue_is_there_and_translates_the_entries_and_metainfo(self):
        metainfo = ET.parse(os.path.join(self.share, "metainfo", METAINFO)).getroot()
        paragraphs = [p for p in metainfo.find("description") if p.tag == "p"]
        for code in linguas(self.source):
            with self.subTest(code=code):
                with open(os.path.join(self.share, "locale", code, "LC_MESSAGES", "vitrel.mo"),
                          "rb") as f:
                    self.assertIn(f.read(4), MO_MAGIC)
                for name in DESKTOP_FILES:
                    keys = desktop_keys(os.path.join(self.share, "applications", name))
                    for key in ("Name", "Comment"):
                        self.assertTrue(keys.get("%s[%s]" % (key, code)), (name, key))
                summaries = [e for e in metainfo.findall("summary") if e.get(XML_LANG) == code]
                self.assertEqual(len(summaries), 1, "the metainfo's summary")
                # Each paragraph of the description has its translation.
                self.assertEqual(sum(p.get(XML_LANG) == code for p in paragraphs),
                                 sum(p.get(XML_LANG) is None for p in paragraphs))


def man_page_path(language, name, section):
    return os.path.join(language, "man%d" % section, "%s.%d.gz" % (name, section))


def man_sections(text):
    """The sections of a page as man shows it, in order: (heading, body). A heading is a line
    that starts in the first column, but for the page's header and footer."""
    lines = text.splitlines()
    starts = [i for i, line in enumerate(lines) if re.match(r"\S", line)][1:-1]
    return [(lines[a], "\n".join(lines[a + 1:b]))
            for a, b in zip(starts, starts[1:] + [len(lines) - 1])]


class Unpacked(unittest.TestCase):
    """The package's files in a temporary root of their own."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vt-package-")
        r = run("dpkg-deb", "-x", deb(), cls.root)
        if r.returncode != 0:
            raise AssertionError(r.stderr.decode())

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)


class BuildTree(unittest.TestCase, Translations):
    """The desktop entries, metainfo and catalogues the build made in share/ of the build
    folder, from this source tree."""
    share = os.path.join(BUILD_DIR, "share")
    source = SOURCE_DIR

    def test_desktop_entries_and_metainfo_validate(self):
        for name in DESKTOP_FILES:
            with self.subTest(name=name):
                r = run("desktop-file-validate", os.path.join(self.share, "applications", name))
                self.assertEqual((r.returncode, r.stdout + r.stderr), (0, b""))
        r = run("appstreamcli", "validate", "--no-net", os.path.join(self.share, "metainfo", METAINFO))
        out = r.stdout.decode("utf-8", "replace")
        self.assertEqual(r.returncode, 0, out)
        self.assertNotRegex(out, r"(?m)^[EW]: ")


class Extraction(unittest.TestCase):
    """tools/extract-desktop-strings gives every text the build translates in the desktop
    entries and metainfo, as msgfmt looks it up: a catalogue made from its output alone
    translates each of them."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="vt-extract-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def extract(self, name):
        out = os.path.join(self.tmp, name)
        r = run(os.path.join(SOURCE_DIR, "tools", "extract-desktop-strings"), out, cwd=self.tmp)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        with open(out, "rb") as f:
            return f.read()

    def test_a_catalogue_of_the_extracted_texts_translates_every_one(self):
        pot = self.extract("a.pot")
        self.assertEqual(self.extract("b.pot"), pot, "the same templates give the same bytes")
        text = pot.decode("utf-8")
        self.assertNotIn("POT-Creation-Date", text)
        self.assertNotRegex(text, r"[\u3040-\u30ff\u4e00-\u9fff]", "no Japanese text is extracted")
        for ref in re.findall(r"(?m)^#: (.*)$", text):
            for path in ref.split():
                self.assertTrue(os.path.isfile(os.path.join(SOURCE_DIR, path.rsplit(":", 1)[0])), ref)
        # A catalogue "fr" translating each text as "FR " and the text, merged as the build does.
        po = os.path.join(self.tmp, "po")
        os.makedirs(po)
        with open(os.path.join(po, "LINGUAS"), "w") as f:
            f.write("fr\n")
        r = run("msginit", "--no-translator", "--locale=fr", "--input", os.path.join(self.tmp, "a.pot"),
                "--output-file", os.path.join(self.tmp, "fr0.po"))
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        r = run("sh", "-c", 'msgconv -t UTF-8 "$1" | msgen - | msgfilter --keep-header -o "$2" sed "s/^/FR /"',
                "sh", os.path.join(self.tmp, "fr0.po"), os.path.join(po, "fr.po"),
                env=dict(os.environ, LC_ALL="C.UTF-8"))
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        desktop = os.path.join(SOURCE_DIR, "shell", "desktop")
        for name in DESKTOP_FILES:
            with self.subTest(name=name):
                out = os.path.join(self.tmp, name)
                r = run("msgfmt", "--desktop", "--template", os.path.join(desktop, name + ".in"),
                        "-d", po, "-o", out)
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                keys = desktop_keys(out)
                for key in ("Name", "GenericName", "Comment", "Keywords"):
                    self.assertEqual(keys.get(key + "[fr]"), "FR " + keys[key], key)
        out = os.path.join(self.tmp, METAINFO)
        r = run("msgfmt", "--xml", "-L", "VitrelMetaInfo",
                "--template", os.path.join(desktop, METAINFO + ".in"), "-d", po, "-o", out,
                env=dict(os.environ, GETTEXTDATADIRS=desktop))
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        root = ET.parse(out).getroot()
        for parent, tag in ((".", "name"), (".", "summary"), ("description", "p"),
                            ("keywords", "keyword"), ("releases/release/description", "p")):
            english = [e for e in root.find(parent).findall(tag) if e.get(XML_LANG) is None]
            french = [e for e in root.find(parent).findall(tag) if e.get(XML_LANG) == "fr"]
            self.assertGreater(len(english), 0, tag)
            self.assertEqual([collapsed(e) for e in french],
                             ["FR " + collapsed(e) for e in english], (parent, tag))


class Checkers(Unpacked, Translations):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.share = os.path.join(cls.root, "usr", "share")
        # The tree the package was built from, a copy of this one.
        cls.source = the_one("vitrel-*/")

    def test_lintian_finds_no_error_or_warning(self):
        r = run("lintian", "--fail-on", "error,warning", the_one("vitrel_*.changes"))
        out = r.stdout.decode("utf-8", "replace")
        self.assertEqual(r.returncode, 0, out + r.stderr.decode("utf-8", "replace"))
        self.assertNotRegex(out, r"(?m)^[EW]: ")

    def test_metainfo_validates(self):
        metainfo = glob.glob(self.path("usr/share/metainfo/*.metainfo.xml"))
        self.assertEqual(len(metainfo), 1, metainfo)
        r = run("appstreamcli", "validate", "--no-net", metainfo[0])
        out = r.stdout.decode("utf-8", "replace")
        self.assertEqual(r.returncode, 0, out)
        self.assertNotRegex(out, r"(?m)^[EW]: ")
        # Both launchables are desktop entries of the package.
        tree = ET.parse(metainfo[0])
        launchables = [e.text for e in tree.getroot().iter("launchable")]
        self.assertEqual(sorted(launchables), sorted(DESKTOP_FILES))
        for name in launchables:
            self.assertTrue(os.path.exists(self.path("usr/share/applications", name)), name)
        names = {e.get("{http://www.w3.org/XML/1998/namespace}lang"): e.text
                 for e in tree.getroot().findall("summary")}
        self.assertIn(None, names)
        self.assertIn("ja", names)

    def test_metainfo_japanese_texts_have_no_spaces_between_characters(self):
        root = ET.parse(self.path("usr/share/metainfo/org.vitrel.Vitrel.metainfo.xml")).getroot()
        # Each paragraph of the description has its Japanese.
        paragraphs = [p for p in root.find("description") if p.tag == "p"]
        self.assertGreater(len(paragraphs), 0)
        self.assertEqual(sum(p.get(XML_LANG) == "ja" for p in paragraphs),
                         sum(p.get(XML_LANG) is None for p in paragraphs))
        for e in root.iter():
            if e.get(XML_LANG) == "ja":
                with self.subTest(element=e.tag, text=collapsed(e)[:20]):
                    self.assertNotRegex(collapsed(e), SPACE_IN_JAPANESE)

    def test_desktop_entries_validate_speak_japanese_and_open_no_bitmaps(self):
        for name in DESKTOP_FILES:
            with self.subTest(name=name):
                path = self.path("usr/share/applications", name)
                r = run("desktop-file-validate", path)
                self.assertEqual((r.returncode, r.stdout + r.stderr), (0, b""))
                with open(path, encoding="utf-8") as f:
                    keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
                for key in ("Name[ja]", "GenericName[ja]", "Comment[ja]", "Keywords", "Keywords[ja]"):
                    self.assertTrue(keys.get(key), key)
                self.assertRegex(keys["Comment[ja]"], r"[\u3040-\u30ff\u4e00-\u9fff]")
                self.assertNotIn("MimeType", keys)
                # The command is one of the package's launchers.
                command = keys["Exec"].split()[0]
                self.assertTrue(os.access(self.path("usr/games", command), os.X_OK), command)

    def test_icons_have_their_sizes_and_whole_pixels(self):
        base = self.path("usr/share/icons/hicolor")
        for size in ICON_SIZES:
            with self.subTest(size=size):
                png = os.path.join(base, "%dx%d" % (size, size), "apps", "vitrel.png")
                r = run("identify", "-format", "%w %h %k", png)
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                w, h, colours = map(int, r.stdout.split())
                self.assertEqual((w, h), (size, size))
                # Whole pixels: only the icon's own six colours (and a transparent border),
                # never the blend a smoothing scaler leaves at the tiles' edges.
                self.assertLessEqual(colours, 7)
        svg = ET.parse(os.path.join(base, "scalable", "apps", "vitrel.svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
        rects = svg.findall("{http://www.w3.org/2000/svg}rect")
        self.assertEqual(len(rects), 1 + 5 * 5)  # the joints behind, then the tiles
        self.assertEqual(len({r.get("fill") for r in rects[1:]}), 5)

    def render(self, page):
        """The page as man shows it; man takes the page's language from its folder."""
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
        r = run("man", "--warnings", "-E", "UTF-8", "-l", self.path("usr/share/man", page),
                env=env)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertEqual(r.stderr.decode(), "")
        return r.stdout.decode("utf-8")

    def test_man_pages_render_without_warnings_in_both_languages(self):
        for name, section, own_headings, variables in MAN_PAGES:
            english = None
            for language, heading in MAN_LANGUAGES.items():
                with self.subTest(page=name, language=language):
                    sections = man_sections(self.render(man_page_path(language, name, section)))
                    headings = [h for h, _ in sections]
                    if english is None:
                        english = headings
                    # Every translation has the English page's headings, in the same order.
                    self.assertEqual(headings, [heading[h] for h in english])
                    self.assertLessEqual({heading[h] for h in EVERY_PAGE_HAS + own_headings},
                                         set(headings))
                    environment = dict(sections)[heading["ENVIRONMENT"]]
                    for variable in variables:
                        self.assertRegex(environment, r"(?m)^ {7}(?=\S).*\b%s\b" % variable)
                    if language == "ja":
                        self.assertNotRegex("\n".join(b for _, b in sections), SPACE_IN_JAPANESE)

    def test_whatis_lines_name_the_page_and_the_game(self):
        for name, section, _, _ in MAN_PAGES:
            for language in MAN_LANGUAGES:
                with self.subTest(page=name, language=language):
                    path = self.path("usr/share/man", man_page_path(language, name, section))
                    r = run("lexgrog", path)
                    self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                    whatis = r.stdout.decode("utf-8").split(": ", 1)[1].strip()
                    self.assertRegex(whatis, r'^"%s - .*\bVitrel\b' % re.escape(name))


class Layout(Unpacked):
    def field(self, name):
        r = run("dpkg-deb", "-f", deb(), name)
        return r.stdout.decode().replace("\n", " ")

    def test_games_layout(self):
        for f in ("usr/games/vitr32", "usr/games/vitr", "usr/bin/vtreg",
                  "usr/lib/games/vitrel/vitr32", "usr/lib/games/vitrel/vitr",
                  "usr/share/games/vitrel/BLOCK.BMP", "usr/share/games/vitrel/PAPYRUS.MID",
                  "usr/share/doc/vitrel/copyright"):
            self.assertTrue(os.path.isfile(self.path(f)), f)
        self.assertEqual(self.field("Section").strip(), "games")

    def test_what_the_programs_open_at_run_time_is_a_dependency(self):
        depends = {d.strip().split()[0] for d in self.field("Depends").split(",") if d.strip()}
        self.assertIn("qt6-translations-l10n", self.field("Recommends"))
        self.assertIn("fonts-noto-cjk", self.field("Recommends"))
        wanted = {}  # a file the program opens -> why
        for prog in ("vitr32", "vitr"):
            with open(self.path("usr/lib/games/vitrel", prog), "rb") as f:
                image = f.read()
            for name in set(re.findall(rb"lib[A-Za-z0-9_+-]+(?:-[0-9.]+)?\.so\.[0-9]+", image)):
                wanted["*/" + name.decode()] = "library " + name.decode()
        self.assertTrue(any(k.endswith("libSDL2_mixer-2.0.so.0") for k in wanted), wanted)
        # The soundfonts' paths are compiled in, as the package's build configured them: the
        # font Debian's alternative names, else TimGM6mb's. Either package will do.
        cache = glob.glob(os.path.join(PACKAGE_DIR, "vitrel-*", "obj-*", "CMakeCache.txt"))
        self.assertEqual(len(cache), 1, cache)
        with open(cache[0]) as f:
            text = f.read()
        m = re.search(r"(?m)^VT_SOUNDFONT:FILEPATH=(.+)$", text)
        self.assertIsNotNone(m)
        wanted[m.group(1)] = "the General MIDI soundfont"
        m = re.search(r"(?m)^VT_SOUNDFONT_ALTERNATIVE:FILEPATH=(.*)$", text)
        self.assertEqual(m.group(1) if m else None, ALTERNATIVE)
        groups = [[a.split()[0] for a in d.split("|")] for d in self.field("Depends").split(",")]
        self.assertIn(["timgm6mb-soundfont", "sf2-soundfont-gm"], groups)
        r = run("dpkg", "-S", os.path.realpath(ALTERNATIVE))
        self.assertEqual(r.returncode, 0, "the alternative names no packaged font")
        owner = r.stdout.decode().split(":")[0]
        provides = run("dpkg-query", "-W", "-f", "${Package} ${Provides}", owner).stdout.decode()
        self.assertRegex(provides, r"\bsf2-soundfont-gm\b")
        wanted["*/platforms/libqxcb.so"] = "Qt's X11 platform plugin"
        wanted["*/ipag.ttf"] = "the IPA Gothic font"
        wanted["*/DejaVuSans.ttf"] = "the DejaVu Sans font of the English interface"
        for path, why in sorted(wanted.items()):
            with self.subTest(path=path):
                r = run("dpkg", "-S", path)
                self.assertEqual(r.returncode, 0, "%s (%s) is in no installed package" % (path, why))
                owners = {o.split(":")[0] for line in r.stdout.decode().splitlines()
                          for o in line.split(": ", 1)[0].split(", ")}
                self.assertTrue(owners & depends, "%s: %s, not in %s" % (why, owners, depends))

    def test_binaries_are_stripped_into_the_dbgsym_package(self):
        for f in ("usr/lib/games/vitrel/vitr32", "usr/lib/games/vitrel/vitr", "usr/bin/vtreg"):
            r = run("readelf", "-S", self.path(f))
            self.assertNotIn(b".debug_info", r.stdout, f)
        r = run("dpkg-deb", "-c", the_one("vitrel-dbgsym_*.deb"))
        self.assertGreaterEqual(len(re.findall(rb"/usr/lib/debug/\.build-id/.+\.debug", r.stdout)), 3)

    def test_vtreg_prints_its_usage(self):
        vtreg = self.path("usr/bin/vtreg")
        home = tempfile.mkdtemp(prefix="vt-package-home-")
        try:
            env = dict(os.environ, VT_HOME=home)
            for arg in ("/?", "--help", "-?"):
                with self.subTest(arg=arg):
                    r = run(vtreg, arg, env=env)
                    self.assertEqual(r.returncode, 0)
                    out = r.stdout.decode()
                    for line in ("VTREG QUERY", "VTREG ADD", "VTREG DELETE"):
                        self.assertIn(line, out)
                    self.assertEqual(os.listdir(home), [], "usage touches no hive")
            r = run(vtreg, env=env)
            self.assertEqual(r.returncode, 1)
            self.assertIn(b'"vtreg /?"', r.stderr)
        finally:
            shutil.rmtree(home, ignore_errors=True)


class Started(Unpacked):
    """vitr32 started through the unpacked launcher, as a menu entry would, from elsewhere."""

    def setUp(self):
        self.display = vtdrive.Display()
        self.home = vtdrive.fresh_home()
        self.tmp = tempfile.mkdtemp(prefix="vt-package-sound-")
        self.prog = None

    def tearDown(self):
        if self.prog:
            self.prog.stop()
        self.display.close()
        vtdrive.remove(self.home)
        vtdrive.remove(self.tmp)

    def test_window_pattern_and_music_of_the_unpacked_vitr32(self):
        out = os.path.join(self.tmp, "out.raw")
        self.prog = AudioProgram(self.display, self.path("usr/games/vitr32"), "/", self.home,
                                 "disk", out)
        w = self.prog.wait_window(r"^Vitrel - ", 15)
        self.assertEqual(w[1], "Vitrel - 初級")
        pattern = vtdrive.Pattern(self.path("usr/share/games/vitrel/BLOCK.BMP"))
        field = vtdrive.Field(pattern, w, 12, 9)
        self.assertTrue(field.is_field(self.prog.shot(w[0])), "the pattern is drawn")
        time.sleep(0.5)
        at_start = os.path.getsize(out)
        self.prog.key(w[0], "F2")
        end = time.time() + 5
        while not field.lit_cells(self.prog.shot(w[0])):
            self.assertLess(time.time(), end, "no lit blocks within 5 s of F2")
            time.sleep(0.05)
        time.sleep(3.5)
        with open(out, "rb") as f:
            raw = f.read()
        self.assertGreater(peak(raw, at_start, at_start + BYTES_PER_SECOND // 2), 4000,
                           "the start effect from the package's data")
        a = at_start + int(2.0 * BYTES_PER_SECOND)
        self.assertGreater(peak(raw, a, a + BYTES_PER_SECOND // 2), 1000,
                           "the music from the package's data")
        self.assertIsNone(self.prog.proc.poll())
        fd = "/proc/%d/fd" % self.prog.proc.pid
        self.assertIn(os.path.realpath(ALTERNATIVE),
                      {os.path.realpath(os.path.join(fd, n)) for n in os.listdir(fd)},
                      "the music is read from the font Debian's alternative names")
        self.assertIn("registry.db", os.listdir(self.home), "the settings went to VT_HOME")

    def test_launcher_makes_a_relative_pattern_path_absolute(self):
        # A pattern of its own: the package's bitmap with every colour inverted.
        with open(self.path("usr/share/games/vitrel/BLOCK.BMP"), "rb") as f:
            data = bytearray(f.read())
        offset = struct.unpack_from("<I", data, 10)[0]
        for i in range(offset, len(data)):
            data[i] ^= 0xFF
        work = os.path.join(self.tmp, "work")
        os.makedirs(os.path.join(work, "patterns"))
        mine = os.path.join(work, "patterns", "mine.bmp")
        with open(mine, "wb") as f:
            f.write(data)
        self.prog = vtdrive.Program(self.display, self.path("usr/games/vitr32"), work, self.home,
                                    ["patterns/mine.bmp"])
        w = self.prog.wait_window(r"^Vitrel - ", 15)
        shot = self.prog.shot(w[0])
        self.assertTrue(vtdrive.Field(vtdrive.Pattern(mine), w, 12, 9).is_field(shot),
                        "the pattern named on the command line is drawn")

    def test_launchers_answer_help_and_version_and_pass_a_pattern_after_two_dashes(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["VT_HOME"] = self.home
        for prog in ("vitr32", "vitr"):
            for option, first in (("--help", "Usage: %s " % prog), ("--version", "%s (Vitrel) " % prog)):
                with self.subTest(program=prog, option=option):
                    r = run(self.path("usr/games", prog), option, env=env)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertTrue(r.stdout.decode().startswith(first), r.stdout)
        # "--" and a relative pattern named like an option: made absolute, drawn.
        work = os.path.join(self.tmp, "dashes")
        os.makedirs(work)
        shutil.copy(self.path("usr/share/games/vitrel/BLOCK.BMP"), os.path.join(work, "--help"))
        self.prog = vtdrive.Program(self.display, self.path("usr/games/vitr32"), work, self.home,
                                    ["--", "--help"])
        w = self.prog.wait_window(r"^Vitrel - ", 15)
        self.assertTrue(vtdrive.Field(vtdrive.Pattern(os.path.join(work, "--help")), w, 12, 9)
                        .is_field(self.prog.shot(w[0])), "the pattern named --help is drawn")


# The PATH of a Debian user's session, where the menu entries' commands are looked up.
USER_PATH = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"
# Caches that other packages' triggers keep over the folders of every package.
TRIGGER_CACHES = ("icon-theme.cache", "mimeinfo.cache")
# Exit status of a run whose checks were skipped (CTest's SKIP_RETURN_CODE).
SKIPPED = 77


def as_root():
    """The command prefix that runs a command as root: none as root, sudo where it needs no
    password; None where neither is there."""
    if os.geteuid() == 0:
        return []
    if shutil.which("sudo") and run("sudo", "-n", "true").returncode == 0:
        return ["sudo", "-n"]
    return None


def entries(folders):
    """What the folders hold, one level down."""
    return {os.path.join(f, n) for f in folders if os.path.isdir(f) for n in os.listdir(f)}


def deb_paths():
    """The paths the .deb holds, "/" for its top."""
    lines = run("dpkg-deb", "-c", deb()).stdout.decode().splitlines()
    return {"/" + os.path.normpath(line.split(None, 5)[5].split(" -> ")[0]).lstrip("./")
            for line in lines}


def exec_line(entry):
    """The command of a desktop entry's Exec key, started with no file: its field codes
    dropped, %% kept as %."""
    with open(entry, encoding="utf-8") as f:
        keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    return [a.replace("%%", "%") for a in shlex.split(keys["Exec"])
            if not re.fullmatch(r"%[fFuUdDnNickvm]", a)]


class Installed(unittest.TestCase):
    """The .deb installed with apt into this machine as a user would, then removed and purged:
    afterwards no file of it is left, nor anything dpkg knows of it. Needs root or a sudo
    without password; a machine that has the package installed already is left alone."""

    def setUp(self):
        self.root = as_root()
        if self.root is None:
            self.skipTest("installing the package needs root or a sudo without password; "
                          "this user has neither, so the installed package is NOT tested")
        if self.installed():
            self.skipTest("vitrel is installed on this machine already; the test would purge "
                          "it, so the installed package is NOT tested")
        self.display = vtdrive.Display()
        self.tmp = tempfile.mkdtemp(prefix="vt-package-installed-")

    def tearDown(self):
        self.display.close()
        vtdrive.remove(self.tmp)
        if self.installed():
            self.sudo("apt-get", "purge", "-y", "-qq", "vitrel")

    def sudo(self, *args):
        r = run(*(self.root + ["env", "DEBIAN_FRONTEND=noninteractive"] + list(args)))
        self.assertEqual(r.returncode, 0, "%s: %s" % (" ".join(args), (r.stdout + r.stderr).decode()))
        return r

    def installed(self):
        r = run("dpkg-query", "-W", "-f", "${db:Status-Status}", "vitrel")
        return r.returncode == 0 and r.stdout.decode() not in ("", "not-installed")

    def before_install(self):
        """What the machine holds where the package will put its files: the paths of the
        package that are there already (/usr, /usr/games ...), and the entries of the folders
        that hold the package's paths."""
        paths = deb_paths()
        folders = {os.path.dirname(p) for p in paths if os.path.isdir(os.path.dirname(p))}
        return {p for p in paths if os.path.lexists(p)}, folders, entries(folders)

    def purge_leaves_nothing(self, before):
        there, folders, held = before
        listed = set(run("dpkg", "-L", "vitrel").stdout.decode().split("\n")) - {"", "/."}
        self.assertLessEqual(deb_paths() - {"/"}, listed, "dpkg lists every file of the .deb")
        self.sudo("apt-get", "remove", "-y", "-qq", "vitrel")
        self.assertFalse(os.path.lexists("/usr/games/vitr32"), "removed")
        # With no configuration files dpkg may have forgotten it already; purge it all the same.
        self.sudo("dpkg", "--purge", "vitrel")
        self.assertFalse(self.installed())
        self.assertEqual(glob.glob("/var/lib/dpkg/info/vitrel.*"), [], "dpkg forgot the package")
        self.assertEqual(sorted(p for p in listed - there if os.path.lexists(p)), [],
                         "every path of the package that was not there before is gone")
        added = sorted(p for p in entries(folders) - held
                       if os.path.basename(p) not in TRIGGER_CACHES)
        self.assertEqual(added, [], "nothing new beside where the package's files were")
        for folder in ("/etc/vitrel", "/var/games/vitrel", "/var/lib/vitrel"):
            self.assertFalse(os.path.lexists(folder), folder)

    def draws_its_field(self, argv, name):
        home = tempfile.mkdtemp(prefix="home-", dir=self.tmp)
        prog = vtdrive.Program(self.display, argv[0], home, home, argv[1:])
        try:
            w = prog.wait_window(r"^Vitrel - ", 20)
            self.assertEqual(w[1], "Vitrel - 初級")
            field = vtdrive.Field(vtdrive.Pattern("/usr/share/games/vitrel/BLOCK.BMP"), w, 12, 9)
            end = time.time() + 5
            while not field.is_field(prog.shot(w[0])) and time.time() < end:
                time.sleep(0.1)
            self.assertTrue(field.is_field(prog.shot(w[0])), "%s draws its field" % name)
        finally:
            prog.stop()

    def test_installed_from_its_menu_entries_and_purged_without_a_trace(self):
        before = self.before_install()
        self.sudo("apt-get", "install", "-y", "-qq", "--no-install-recommends", os.path.abspath(deb()))
        for prog in ("vitr32", "vitr"):
            with self.subTest(program=prog):
                argv = exec_line("/usr/share/applications/%s.desktop" % prog)
                self.assertEqual(argv[0], prog)
                argv[0] = shutil.which(argv[0], path=USER_PATH)
                self.assertEqual(argv[0], "/usr/games/" + prog)
                self.draws_its_field(argv, prog)
                r = run(argv[0], "--help", env=dict(os.environ, VT_HOME=self.tmp))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(r.stdout.decode().startswith("Usage: %s " % prog), r.stdout)
        r = run("/usr/bin/vtreg", "--help", env=dict(os.environ, VT_HOME=self.tmp))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b"VTREG QUERY", r.stdout)
        self.purge_leaves_nothing(before)

    def test_autopkgtest_of_the_installed_package(self):
        # The tests and their driver from the package's source; autopkgtest installs the .deb
        # and the tests' dependencies with apt on this machine (its null testbed).
        before = self.before_install()
        source = os.path.join(self.tmp, "source")
        built = the_one("vitrel-*/")
        for part in ("debian/tests", "tests/e2e"):
            shutil.copytree(os.path.join(built, part), os.path.join(source, part))
        for part in ("debian/control", "debian/changelog", "debian/source/format"):
            os.makedirs(os.path.dirname(os.path.join(source, part)), exist_ok=True)
            shutil.copy(os.path.join(built, part), os.path.join(source, part))
        out = os.path.join(self.tmp, "autopkgtest")
        r = run(*(self.root + ["autopkgtest", "--no-built-binaries", "--output-dir", out,
                                source + "/", os.path.abspath(deb()), "--", "null"]))
        log = (r.stdout + r.stderr).decode("utf-8", "replace")
        self.assertEqual(r.returncode, 0, log[-6000:])
        with open(os.path.join(out, "summary")) as f:
            self.assertRegex(f.read(), r"(?m)^smoke +PASS")
        self.assertTrue(self.installed(), "autopkgtest tested the installed .deb")
        self.purge_leaves_nothing(before)


if __name__ == "__main__":
    result = unittest.main(argv=[sys.argv[0]] + sys.argv[1:], exit=False).result
    for test, reason in result.skipped:
        print("NOT RUN: %s: %s" % (test.id(), reason), file=sys.stderr)
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIPPED if result.skipped else 0)

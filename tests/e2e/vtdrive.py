"""Drives the real programs under Xvfb as a person would: keys and clicks with xdotool,
titles with xprop, the picture with ImageMagick's import. The field's tiles are told apart
by comparing the screen with the pattern bitmap the program shows. Accessibility reads the
texts a screen reader would hear, over a D-Bus session and AT-SPI of the test's own."""

import atexit
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time

TILE = 32
# The programs and their data, from the environment the test runner sets.
VITR32 = os.environ.get("VT_E2E_VITR32", "")
VITR = os.environ.get("VT_E2E_VITR", "")
VTREG = os.environ.get("VT_E2E_VTREG", "")
DATA = os.environ.get("VT_E2E_DATA", "")
# The first line of a report of AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer.
SANITIZER_REPORT = re.compile(rb"^(==\d+==ERROR: \w+Sanitizer|\S+: runtime error: )", re.M)


class Pattern:
    """The tiles of a 288 x 64, 24-bit pattern bitmap: row 0 the plain tiles 0..8, row 1
    the lit ones (100..108)."""

    def __init__(self, path):
        data = open(path, "rb").read()
        off = struct.unpack_from("<I", data, 10)[0]
        w, h = struct.unpack_from("<ii", data, 18)
        bits = struct.unpack_from("<H", data, 28)[0]
        if bits != 24 or w != 288 or abs(h) != 64:
            raise ValueError("expected a 288 x 64, 24-bit pattern: %s" % path)
        stride = (w * 3 + 3) & ~3
        self.rows = []
        for y in range(64):
            src = (63 - y) if h > 0 else y
            line = data[off + src * stride: off + src * stride + w * 3]
            rgb = bytearray(w * 3)  # the file holds blue, green, red
            rgb[0::3] = line[2::3]
            rgb[1::3] = line[1::3]
            rgb[2::3] = line[0::3]
            self.rows.append(bytes(rgb))
        self.codes = {}
        for ty in range(2):
            for tx in range(9):
                code = tx + (100 if ty else 0)
                self.codes[self.signature(lambda x, y: self.pixel(tx * TILE + x, ty * TILE + y))] = code

    def pixel(self, x, y):
        return self.rows[y][x * 3: x * 3 + 3]

    @staticmethod
    def signature(px):
        # A grid of sample points across the tile tells the 18 tiles apart.
        return tuple(px(x, y) for y in range(2, 32, 5) for x in range(2, 32, 5))


class Image:
    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.data[i: i + 3]


def parse_ppm(raw):
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", raw)
    if not m:
        raise ValueError("not a PPM picture")
    w, h = int(m.group(1)), int(m.group(2))
    if int(m.group(3)) != 255:
        raise ValueError("expected 8 bits a channel")
    return Image(w, h, raw[m.end(): m.end() + w * h * 3])


def first_line(fd, who):
    """The first line a starting server writes on the pipe fd (its display or address), which
    is closed then."""
    line = b""
    while not line.endswith(b"\n"):
        chunk = os.read(fd, 256)
        if not chunk:
            raise RuntimeError("%s did not start" % who)
        line += chunk
    os.close(fd)
    return line.decode().strip()


class Display:
    """An Xvfb of its own on a free display, without a window manager."""

    platform = "xcb"  # Qt's platform plugin for it

    def __init__(self, width=1280, height=1024):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        self.name = ":" + first_line(r, "Xvfb")

    def env(self):
        e = dict(os.environ)
        e["DISPLAY"] = self.name
        e.pop("WAYLAND_DISPLAY", None)  # a developer's desktop session is not the test's
        return e

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env(), capture_output=True, check=check)

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class Toplevel:
    """A window as the compositor knows it: its client, its title and the window it is
    transient for (another Toplevel, or None)."""

    def __init__(self, client, index):
        self.client, self.index, self.title, self.parent = client, index, "", None

    def __eq__(self, other):  # the same window, read again
        return isinstance(other, Toplevel) and other.index == self.index

    def __repr__(self):
        return "%r%s" % (self.title, " over %r" % self.parent.title if self.parent else "")


class Weston:
    """A Weston of its own with the headless backend and the desktop shell, in a runtime
    folder of its own. It logs every request of its clients (the proto scope), so a test reads
    what a program asked of the compositor: each window's title and the window it is made
    transient for (xdg_toplevel.set_parent). The display is named by the socket's whole path,
    so a program may keep the runtime folder of its own desktop (a session bus's)."""

    platform = "wayland"
    REQUEST = re.compile(r"\[proto\] client (0x[0-9a-f]+) rq (\w+)@(\d+)\.(\w+)\((.*)\)$")

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="vt-e2e-weston-")
        self.log = os.path.join(self.runtime, "weston.log")
        self.name = os.path.join(self.runtime, "wayland-vt")
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"):
            env.pop(name, None)
        self.proc = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--socket=wayland-vt", "--idle-time=0",
             "--log=" + self.log, "--logger-scopes=log,proto"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=ends_with_parent)
        # Clients may connect once the socket is there; they wait in its queue until the
        # compositor's loop runs.
        end = time.time() + 20
        while not os.path.exists(self.name):
            if self.proc.poll() is not None or time.time() > end:
                self.close()
                raise RuntimeError("weston did not start: " + self.tail())
            time.sleep(0.05)

    def env(self):
        e = dict(os.environ)
        e.pop("DISPLAY", None)
        e["WAYLAND_DISPLAY"] = self.name
        return e

    def tail(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    def requests(self):
        """Every request of the clients so far, in order: (client, interface, object id,
        request, arguments as logged)."""
        with open(self.log, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = self.REQUEST.search(line.rstrip("\n"))
                if m:
                    yield m.groups()

    def toplevels(self):
        """Every xdg_toplevel made so far, in order, as the log says."""
        out, live = [], {}
        for client, iface, oid, request, args in self.requests():
            if request == "get_toplevel":
                t = Toplevel(client, len(out))
                live[(client, re.search(r"new id xdg_toplevel@(\d+)", args).group(1))] = t
                out.append(t)
                continue
            t = live.get((client, oid)) if iface == "xdg_toplevel" else None
            if t is None:
                continue
            if request == "set_title":
                t.title = re.match(r'"(.*)"$', args).group(1)
            elif request == "set_parent":
                p = re.match(r"xdg_toplevel@(\d+)$", args)
                t.parent = live.get((client, p.group(1))) if p else None
            elif request == "destroy":
                del live[(client, oid)]
        return out

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


class Program:
    """One running copy of vitr32 or vitr with its own data folder (VT_HOME)."""

    def __init__(self, display, exe, data_dir, home, args=(), language=None, desktop=None):
        self.display = display
        env = display.env()
        env.update(desktop or {})  # a session bus and what else the desktop brings
        env["VT_HOME"] = home
        # The default interface language unless the test names one (LANGUAGE=en ...).
        for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
            env.pop(name, None)
        env["LANG"] = "C.UTF-8"
        env.update(language or {})
        env["SDL_AUDIODRIVER"] = "dummy"
        env["QT_QPA_PLATFORM"] = display.platform
        env.pop("QT_QPA_PLATFORMTHEME", None)
        if display.platform == "wayland" and "ASAN_OPTIONS" in env:
            # Whole stacks, so that the leak suppressions can name Qt's Wayland plugin: the
            # quick unwinder stops in libraries built without frame pointers.
            env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
        # The program's own output goes to a file: a pipe nobody reads could stall it.
        self.log = tempfile.NamedTemporaryFile(prefix="vt-e2e-out-", delete=False)
        self.proc = subprocess.Popen([exe, *args], cwd=data_dir, env=env,
                                     stdout=self.log, stderr=subprocess.STDOUT)

    def windows(self):
        """The program's visible top-level windows: (id, title, x, y, width, height)."""
        r = self.display.run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.proc.pid),
                             "--name", ".", check=False)
        out = []
        for wid in r.stdout.split():
            info = self.display.run("xwininfo", "-id", wid.decode(), check=False).stdout.decode()
            geo = {}
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                m = re.search(key + r":\s+(-?\d+)", info)
                geo[key] = int(m.group(1)) if m else 0
            if "Map State: IsViewable" not in info:
                continue
            out.append((int(wid), self.title(int(wid)), geo["Absolute upper-left X"],
                        geo["Absolute upper-left Y"], geo["Width"], geo["Height"]))
        return out

    def title(self, wid):
        r = self.display.run("xprop", "-id", str(wid), "_NET_WM_NAME", check=False)
        m = re.search(r'= "(.*)"', r.stdout.decode("utf-8", "replace"))
        return m.group(1) if m else ""

    def wait_window(self, pattern, timeout=10.0):
        """The first window whose title matches, waiting for it to appear."""
        end = time.time() + timeout
        while time.time() < end:
            if self.proc.poll() is not None:
                raise AssertionError("the program ended with %s: %s" % (self.proc.returncode, self.output()))
            for w in self.windows():
                if re.search(pattern, w[1]):
                    return w
            time.sleep(0.05)
        raise AssertionError("no window titled %r; windows: %r" % (pattern, self.windows()))

    def wait_title(self, wid, pattern, timeout=5.0):
        end = time.time() + timeout
        t = ""
        while time.time() < end:
            t = self.title(wid)
            if re.search(pattern, t):
                return t
            time.sleep(0.03)
        raise AssertionError("title %r does not match %r" % (t, pattern))

    def shot(self, wid):
        raw = self.display.run("import", "-window", str(wid), "-depth", "8", "ppm:-").stdout
        return parse_ppm(raw)

    def focus(self, wid):
        """Gives the window the keyboard, and waits until the server says it has it."""
        end = time.time() + 3
        while time.time() < end:
            self.display.run("xdotool", "windowfocus", "--sync", str(wid), check=False)
            r = self.display.run("xdotool", "getwindowfocus", check=False)
            if r.stdout.strip() == str(wid).encode():
                return
            time.sleep(0.05)
        raise AssertionError("window %s does not take the keyboard" % wid)

    def xdotool(self, *args):
        # A busy machine sometimes makes xdotool give up on a reply; a second try helps.
        for attempt in range(3):
            r = self.display.run("xdotool", *args, check=False)
            if r.returncode == 0:
                return
            time.sleep(0.2)
        raise AssertionError("xdotool %s failed: %s" % (" ".join(args), r.stderr.decode("utf-8", "replace")))

    def key(self, wid, *keys):
        self.focus(wid)
        self.xdotool("key", "--clearmodifiers", *keys)

    def click(self, x, y, button=1):
        self.xdotool("mousemove", str(x), str(y), "click", str(button))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        out = self.all_output()
        self.said = out  # what it printed, for the test to read after the end
        log = getattr(self, "log", None)
        if log is not None:
            log.close()
            try:
                os.unlink(log.name)
            except OSError:
                pass
        # A sanitized build reports a memory fault, a leak or undefined behaviour on stderr.
        m = SANITIZER_REPORT.search(out)
        if m:
            raise AssertionError("the program reported:\n" + out[m.start():m.start() + 12000]
                                 .decode("utf-8", "replace"))

    def all_output(self):
        """Everything the program printed, once it has ended."""
        log = getattr(self, "log", None)
        try:
            if log is None:
                return self.proc.stdout.read() if self.proc.stdout else b""
            with open(log.name, "rb") as f:
                return f.read()
        except (OSError, ValueError):
            return b""

    def output(self):
        log = getattr(self, "log", None)  # a subclass may start the program its own way
        try:
            if log is None:
                return self.proc.stdout.read().decode("utf-8", "replace") if self.proc.stdout else ""
            with open(log.name, "rb") as f:
                return f.read()[-4000:].decode("utf-8", "replace")
        except (OSError, ValueError):
            return ""


class Field:
    """The field inside a frame window: the bottom (rows + 1) x 32 pixels of the window,
    (cols + 2) x 32 wide, as the frame's client area is exactly the field."""

    def __init__(self, pattern, window, cols, rows):
        self.pattern = pattern
        self.wid, _, self.x, self.y, self.w, self.h = window
        self.cols, self.rows = cols, rows
        self.top = self.h - (rows + 1) * TILE  # the menu bar is above the field

    def cell_code(self, img, col, row):
        left = (col + 1) * TILE
        top = self.top + row * TILE
        sig = Pattern.signature(lambda x, y: img.pixel(left + x, top + y))
        return self.pattern.codes.get(sig)

    def is_field(self, img):
        """True when the walls stand where the field's are: both sides and the bottom."""
        walls = [(-1, r) for r in range(1, self.rows + 1)] + [(self.cols, r) for r in range(1, self.rows + 1)]
        walls += [(c, self.rows) for c in range(self.cols)]
        return all(self.cell_code(img, c, r) == 8 for c, r in walls)

    def lit_cells(self, img):
        out = {}
        for c in range(self.cols):
            for r in range(self.rows):
                code = self.cell_code(img, c, r)
                if code is not None and 101 <= code <= 107:
                    out.setdefault(code, []).append((c, r))
        return out

    def screen_point(self, col, row):
        return self.x + (col + 1) * TILE + TILE // 2, self.y + self.top + row * TILE + TILE // 2


def score_of(title):
    m = re.search(r" - (\d+)$", title)
    return int(m.group(1)) if m else None


def play_to_end(prog, field, budget=45.0, result="ハイスコア"):
    """Clicks the largest lit group until the game ends, when a window titled from result
    comes up; returns the score the title showed last and the list of (group size, title
    score) steps."""
    end = time.time() + budget
    score = 0
    steps = []
    while time.time() < end:
        img = prog.shot(field.wid)
        lit = field.lit_cells(img)
        if not lit:
            # Either the blocks are still moving or no move is left: look again shortly.
            time.sleep(0.15)
            img2 = prog.shot(field.wid)
            if not field.lit_cells(img2):
                if any(w[1].startswith(result) for w in prog.windows()):
                    return score, steps
                time.sleep(0.2)
            continue
        code, cells = max(lit.items(), key=lambda kv: len(kv[1]))
        prog.click(*field.screen_point(*cells[0]))
        want = score + (len(cells) - 1) ** 2
        # The title shows the new score once the blocks have fallen.
        t = prog.wait_title(field.wid, r" - %d$" % min(want, 65535), timeout=5.0)
        score = score_of(t)
        steps.append((len(cells), score))
    raise AssertionError("the game did not end within %.0f s" % budget)


def ends_with_parent():
    """In a child before exec: a test killed on its timeout takes its buses with it."""
    import ctypes
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class Node:
    """One accessible object as read at one moment: its role, name, key bindings, whether
    it shows and is checked, and its children."""

    def __init__(self, role, name, keys, showing, checked, children):
        self.role, self.name, self.keys = role, name, keys
        self.showing, self.checked, self.children = showing, checked, children

    def all(self, role):
        """Every object of the role below this one, in the tree's order."""
        out = []
        for c in self.children:
            if c.role == role:
                out.append(c)
            out += c.all(role)
        return out

    def names(self, role):
        return [n.name for n in self.all(role)]

    def __repr__(self):
        return "%s %r%s" % (self.role, self.name, self.children or "")


class Accessibility:
    """A D-Bus session of the test's own with the accessibility bus on it, started as a
    desktop starts them: dbus-daemon, then the session's at-spi-bus-launcher, whose own bus
    brings up the AT-SPI registry. The programs find it through the session bus and join it
    with Qt's accessibility switched on; their trees are read here through libatspi, as a
    screen reader reads them. libatspi joins one bus for the life of a process, so a process
    has one such session (session()), ended as the process ends."""

    LAUNCHER_SERVICE = "/usr/share/dbus-1/services/org.a11y.Bus.service"
    _one = None

    @classmethod
    def session(cls):
        if cls._one is None:
            cls._one = cls()
            atexit.register(cls._one.close)
        return cls._one

    def __init__(self):
        import warnings
        with warnings.catch_warnings():  # gi's importer still uses load_module(), which Python warns of
            warnings.simplefilter("ignore", ImportWarning)
            import gi
            gi.require_version("Atspi", "2.0")
            from gi.repository import Atspi, Gio, GLib
        self.Atspi, self.GLib = Atspi, GLib
        # The launcher keeps its bus's socket in the runtime folder: one of our own. No
        # display: the bus is found through the session bus alone, whichever X server a
        # test runs.
        self.runtime = tempfile.mkdtemp(prefix="vt-e2e-run-")
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
            env.pop(name, None)
        r, w = os.pipe()
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=%d" % w],
            pass_fds=(w,), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=ends_with_parent)
        os.close(w)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.address = first_line(r, "dbus-daemon")
        self.launcher = subprocess.Popen(
            [self.launcher_path(), "--launch-immediately"], env=env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=ends_with_parent)
        self.env = {"DBUS_SESSION_BUS_ADDRESS": self.address, "XDG_RUNTIME_DIR": self.runtime,
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"}
        # Until the launcher holds its name, asking for the bus would start another one.
        bus = Gio.DBusConnection.new_for_address_sync(
            self.address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        end = time.time() + 10
        while True:
            owned = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "NameHasOwner",
                                  GLib.Variant("(s)", ("org.a11y.Bus",)), None,
                                  Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
            if owned:
                break
            if self.launcher.poll() is not None or time.time() > end:
                self.close()
                raise RuntimeError("at-spi-bus-launcher did not take its name")
            time.sleep(0.05)
        bus.close_sync(None)
        # libatspi looks for the bus once, when it starts, from this process's environment.
        saved = dict(os.environ)
        try:
            for name in ("DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS"):
                os.environ.pop(name, None)
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.address
            Atspi.init()
        finally:
            os.environ.clear()
            os.environ.update(saved)

    def launcher_path(self):
        with open(self.LAUNCHER_SERVICE) as f:
            m = re.search(r"^Exec=(\S+)", f.read(), re.M)
        return m.group(1)

    def close(self):
        # The launcher ends its own bus (and with it the registry) as it goes.
        for proc in (self.launcher, self.daemon):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def application(self, prog, timeout=10.0):
        """The program's accessible application, once it has joined the bus."""
        end = time.time() + timeout
        while time.time() < end:
            desktop = self.Atspi.get_desktop(0)
            try:
                for i in range(desktop.get_child_count()):
                    app = desktop.get_child_at_index(i)
                    if app is not None and app.get_process_id() == prog.proc.pid:
                        # Every read asks the program, never a copy from before.
                        app.set_cache_mask(self.Atspi.Cache.NONE)
                        return app
            except self.GLib.Error:
                pass
            time.sleep(0.1)
        raise AssertionError("the program is not on the accessibility bus")

    def read(self, acc, depth=0):
        """The object and what shows of it: a closed drop-down's items are not read."""
        Atspi = self.Atspi
        states = acc.get_state_set()
        showing = states.contains(Atspi.StateType.SHOWING)
        keys = []
        if "Action" in acc.get_interfaces():
            keys = [Atspi.Action.get_key_binding(acc, i) for i in range(Atspi.Action.get_n_actions(acc))]
        children = []
        if showing and depth < 12:
            for i in range(acc.get_child_count()):
                c = acc.get_child_at_index(i)
                if c is not None:
                    children.append(self.read(c, depth + 1))
        return Node(acc.get_role_name(), acc.get_name(), keys, showing,
                    states.contains(Atspi.StateType.CHECKED), children)

    def windows(self, prog):
        """The program's showing top-level windows, each read as it shows."""
        app = self.application(prog)
        for attempt in range(5):
            try:
                out = []
                for i in range(app.get_child_count()):
                    c = app.get_child_at_index(i)
                    if c is not None and c.get_state_set().contains(self.Atspi.StateType.SHOWING):
                        out.append(self.read(c))
                return out
            except self.GLib.Error:
                time.sleep(0.1)  # something closed while it was read: read again
        raise AssertionError("the program's windows cannot be read")

    def wait_window(self, prog, pattern, timeout=10.0, what=lambda w: True):
        """The first showing window whose name matches and which passes what."""
        end = time.time() + timeout
        seen = []
        while time.time() < end:
            seen = self.windows(prog)
            for w in seen:
                if re.search(pattern, w.name) and what(w):
                    return w
            time.sleep(0.1)
        raise AssertionError("no window named %r on the accessibility bus: %r" % (pattern, seen))

    def press(self, prog, pattern, role="menu item", window=None, timeout=5.0):
        """Does the first action of the first object of the role whose name matches (a menu
        item's Press, a button's click), as a screen reader's user does: with no keyboard or
        pointer, on any display. window: a pattern of the top-level window to look in."""
        Atspi = self.Atspi

        def find(acc, depth=0):
            if acc.get_role_name() == role and re.search(pattern, acc.get_name() or ""):
                return acc
            for i in range(acc.get_child_count() if depth < 12 else 0):
                c = acc.get_child_at_index(i)
                found = c is not None and find(c, depth + 1)
                if found:
                    return found
            return None

        end = time.time() + timeout
        while time.time() < end:
            app = self.application(prog)
            try:
                for i in range(app.get_child_count()):
                    top = app.get_child_at_index(i)
                    if top is None or not top.get_state_set().contains(Atspi.StateType.SHOWING):
                        continue
                    if window and not re.search(window, top.get_name() or ""):
                        continue
                    target = find(top)
                    if target and Atspi.Action.do_action(target, 0):
                        return
            except self.GLib.Error:
                pass  # something closed while it was read: read again
            time.sleep(0.1)
        raise AssertionError("nothing to press: %s %r in %r" % (role, pattern, window))

    def wait_gone(self, prog, pattern, timeout=5.0):
        end = time.time() + timeout
        while time.time() < end:
            if not any(re.search(pattern, w.name) for w in self.windows(prog)):
                return
            time.sleep(0.1)
        raise AssertionError("window %r stays" % pattern)


def fresh_home():
    return tempfile.mkdtemp(prefix="vt-e2e-")


def remove(path):
    shutil.rmtree(path, ignore_errors=True)

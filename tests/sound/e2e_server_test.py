"""End-to-end sound tests of vitr32 against a real sound server the test starts itself:
PulseAudio with a null sink, in a runtime folder of its own, what the program plays recorded
from the sink's monitor. The server is stopped and started again during a game; and a
desktop with no server and no device at all.

Paths come from the environment: VT_E2E_VITR32, VT_E2E_VTREG, VT_E2E_DATA."""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import vtdrive  # noqa: E402
from e2e_test import Session, VITR32, DATA  # noqa: E402
from e2e_sound_test import BYTES_PER_SECOND, OPTION_KEY, peak  # noqa: E402

SINK = "vt_test"


class SoundServer:
    """PulseAudio on a null sink; root and users alike (it is told not to exit when idle)."""

    def __init__(self, runtime):
        self.runtime = runtime
        self.socket = os.path.join(runtime, "pulse", "native")
        self.proc = None
        self.recorder = None

    def env(self):
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, HOME=self.runtime,
                   PULSE_SERVER="unix:" + self.socket)
        env.pop("PULSE_COOKIE", None)
        return env

    def start(self):
        self.proc = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--disallow-exit",
             "--use-pid-file=no", "--load=module-null-sink sink_name=%s rate=44100" % SINK,
             "--load=module-native-protocol-unix auth-anonymous=1"],
            env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 10
        while time.time() < deadline:
            r = subprocess.run(["pactl", "info"], env=self.env(), capture_output=True)
            if r.returncode == 0:
                return
            if self.proc.poll() is not None:
                break
            time.sleep(0.1)
        raise AssertionError("pulseaudio did not start")

    def stop(self):
        self.end_recording()
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            self.proc.wait(10)
        self.proc = None

    def record(self, path):
        """Everything the sink plays from now on, raw, into path, once the recording runs."""
        for _ in range(3):
            self.end_recording()
            self.out = open(path, "wb")
            self.recorder = subprocess.Popen(
                ["parec", "--device=%s.monitor" % SINK, "--format=s16le", "--rate=44100",
                 "--channels=2", "--raw", "--latency-msec=50"],
                env=self.env(), stdout=self.out, stderr=subprocess.DEVNULL)
            # A stream made right after the server's start may get nothing: made again.
            deadline = time.time() + 2
            while time.time() < deadline:
                if os.path.getsize(path) > 0:
                    return
                time.sleep(0.05)
        raise AssertionError("nothing recorded from %s.monitor" % SINK)

    def end_recording(self):
        if self.recorder:
            self.recorder.terminate()
            self.recorder.wait(5)
            self.out.close()
            self.recorder = None


class ServerProgram(vtdrive.Program):
    """vtdrive's program with the audio device SDL finds on the desktop it is given."""

    def __init__(self, display, home, desktop_env):
        self.display = display
        env = display.env()
        env.update(desktop_env)
        env["VT_HOME"] = home
        env["QT_QPA_PLATFORM"] = "xcb"
        env.pop("SDL_AUDIODRIVER", None)
        env.pop("QT_QPA_PLATFORMTHEME", None)
        self.log = tempfile.NamedTemporaryFile(prefix="vt-e2e-out-", delete=False)
        self.proc = subprocess.Popen([VITR32], cwd=DATA, env=env,
                                     stdout=self.log, stderr=subprocess.STDOUT)


class Server(Session):
    def setUp(self):
        super().setUp()
        self.tmp = tempfile.mkdtemp(prefix="vt-e2e-server-")
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        self.server = SoundServer(runtime)
        self.addCleanup(vtdrive.remove, self.tmp)
        self.addCleanup(self.server.stop)

    def start_on(self, env):
        p = ServerProgram(self.display, self.home, env)
        self.programs.append(p)
        return p

    def heard(self, path, start, seconds):
        """The loudest sample of a span of the recording, in seconds from its start."""
        with open(path, "rb") as f:
            raw = f.read()
        return peak(raw, int(start * BYTES_PER_SECOND), int((start + seconds) * BYTES_PER_SECOND))

    def erase_lit(self, prog, w, field):
        """Clicks the largest lit group, and waits for its score in the title."""
        lit = field.lit_cells(prog.shot(w[0]))
        code, cells = max(lit.items(), key=lambda kv: len(kv[1]))
        before = prog.title(w[0])
        prog.click(*field.screen_point(*cells[0]))
        deadline = time.time() + 5
        while prog.title(w[0]) == before and time.time() < deadline:
            time.sleep(0.05)
        self.assertNotEqual(prog.title(w[0]), before, "the click scored")

    def assert_said_nothing(self, prog):
        prog.stop()
        self.assertEqual(prog.said.decode("utf-8", "replace"), "")

    def test_the_start_effect_and_the_music_come_out_of_the_server(self):
        self.server.start()
        out = os.path.join(self.tmp, "out.raw")
        self.server.record(out)
        prog = self.start_on(self.server.env())
        w = self.frame(prog)
        time.sleep(0.5)
        at = os.path.getsize(out) / BYTES_PER_SECOND
        self.start_game(prog, w)
        time.sleep(4.0)
        self.server.end_recording()
        self.assertEqual(self.heard(out, 0, at - 0.2), 0, "silence before the game")
        self.assertGreater(self.heard(out, at, 0.8), 4000, "the start effect")
        for t in (2.0, 3.0):
            self.assertGreater(self.heard(out, at + t, 0.5), 1000, "music %.1f s after the start" % t)
        self.assertIsNone(prog.proc.poll())
        self.assert_said_nothing(prog)

    def test_a_server_stopped_and_started_again_is_heard_again_at_the_next_effect(self):
        self.server.start()
        prog = self.start_on(self.server.env())
        w = self.frame(prog)
        field, _ = self.start_game(prog, w)
        time.sleep(1.0)
        self.server.stop()
        time.sleep(1.0)  # the music plays on to no one meanwhile
        self.erase_lit(prog, w, field)  # an effect with no server: nothing to hear, no box
        time.sleep(0.5)
        self.server.start()
        out = os.path.join(self.tmp, "again.raw")
        self.server.record(out)
        self.assertEqual(self.heard(out, 0, 0.2), 0, "nothing plays before the next effect")
        at = os.path.getsize(out) / BYTES_PER_SECOND
        self.erase_lit(prog, w, field)
        time.sleep(2.5)
        self.server.end_recording()
        self.assertGreater(self.heard(out, at, 0.6), 4000, "the effect after the restart")
        self.assertGreater(self.heard(out, at + 1.2, 1.0), 1000, "the music with it")
        self.assertEqual([win[1] for win in prog.windows()], [prog.title(w[0])], "no box came up")
        self.assertIsNone(prog.proc.poll())
        self.assert_said_nothing(prog)

    def test_with_no_server_and_no_device_it_starts_and_says_nothing(self):
        # No server in the runtime folder, none started for the occasion, and an ALSA that
        # knows no card.
        client = os.path.join(self.tmp, "client.conf")
        with open(client, "w") as f:
            f.write("autospawn = no\n")
        alsa = os.path.join(self.tmp, "alsa.conf")
        open(alsa, "w").close()
        env = dict(XDG_RUNTIME_DIR=self.server.runtime, PULSE_CLIENTCONFIG=client,
                   ALSA_CONFIG_PATH=alsa)
        prog = self.start_on(env)
        w = self.frame(prog)
        time.sleep(0.5)
        before = self.registry(OPTION_KEY, "WaveSound")
        self.menu(prog, w, "g", "c", "s")  # the sound switch, grey: nothing changes
        self.display.run("xdotool", "key", "Escape", "Escape", "Escape")
        time.sleep(0.3)
        self.assertEqual(self.registry(OPTION_KEY, "WaveSound"), before)
        field, _ = self.start_game(prog, w)
        self.erase_lit(prog, w, field)
        self.assert_said_nothing(prog)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:])

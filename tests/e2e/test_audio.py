"""The real binary's sound through the real ALSA library, on a machine without a sound card:
an ALSA configuration of the test's own sends the default device into a file, and the file
is read back as the sound the player would have heard."""

import array
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import GAME, SOURCE, Tmux, build_path  # noqa: E402

RATE = 48000
CLOCK_HZ = 1193181
CAPTURE_CONF = os.path.join(SOURCE, "tests", "e2e", "alsa", "capture.conf")
TONE_LEVEL = 8000


def pitch(hz):
    return CLOCK_HZ / (CLOCK_HZ // hz)


START_SWEEP = [pitch(f) for f in range(500, 1000, 3)]
LEVEL_SOUND = [pitch(f) for f in range(1000, 2000, 4)] + [pitch(f) for f in range(2000, 1000, -4)]


def load(path):
    samples = array.array("h")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    return samples


def sounding_stretches(samples, gap=RATE // 100):
    """(first, end) of each run of sound; silence shorter than `gap` belongs to the run."""
    runs, first, last = [], None, None
    for n, v in enumerate(samples):
        if v == 0:
            continue
        if first is None:
            first = n
        elif n - last > gap:
            runs.append((first, last + 1))
            first = n
        last = n
    if first is not None:
        runs.append((first, last + 1))
    return runs


def periods(samples, first, end):
    """(position in ms from `first`, pitch in Hz) of each cycle: from one sign change to the
    next but one, so that rising and falling edges are never measured against each other."""
    edges, last = [], None  # last: (index, value) of the latest sample that was not 0
    for n in range(first, end):
        v = samples[n]
        if v == 0:
            continue
        if last and (last[1] < 0) != (v < 0):
            i, a = last
            edges.append(i + (n - i) * a / (a - v))
        last = (n, v)
    return [(((e0 + e2) / 2 - first) * 1000 / RATE, RATE / (e2 - e0))
            for e0, e2 in zip(edges, edges[2:])]


class AudioTest(unittest.TestCase):
    def check_effect(self, samples, stretch, steps, name):
        first, end = stretch
        length_ms = (end - first) * 1000 / RATE
        # The game's 1 ms waits each overshoot a little; the ramp adds one more millisecond.
        self.assertGreaterEqual(length_ms, len(steps), name)
        self.assertLessEqual(length_ms, len(steps) * 1.5 + 20, name)
        self.assertLessEqual(abs(samples[first]), TONE_LEVEL // 8, name + ": click at the start")
        self.assertLessEqual(abs(samples[end - 1]), TONE_LEVEL // 8, name + ": click at the end")
        self.assertLessEqual(max(abs(v) for v in samples[first:end]), TONE_LEVEL, name)
        # The cycles walk through the steps in order: each sounds the pitch of the step
        # reached so far or of one of the next few, so no step is skipped or off pitch however
        # unevenly the game's waits fall.
        k = 0
        for at_ms, hz in periods(samples, first, end):
            error, j = min((abs(hz - steps[j]) / steps[j], j)
                           for j in range(max(0, k - 1), min(len(steps), k + 4)))
            self.assertLess(error, 0.01, "%s: %.1f Hz at %.2f ms after step %d (%.1f Hz)"
                            % (name, hz, at_ms, k + 1, steps[k]))
            k = max(k, j)
        self.assertGreaterEqual(k, len(steps) - 2, name + ": the last steps")
        peaks = [hz for _, hz in periods(samples, first, end)]
        self.assertLess(abs(max(peaks) - max(steps)) / max(steps), 0.01, name + ": top pitch")

    def test_start_sweep_then_level_sound_and_nothing_else(self):
        with Tmux(env={"ALSA_CONFIG_PATH": CAPTURE_CONF}) as t:
            capture = os.path.join(t.tmpdir, "sound.raw")
            t.env["RINGELIX_CAPTURE"] = capture
            t.start("env -u RINGELIX_AUDIO " + GAME)
            t.wait_text("Geschwindigkeit waehlen")
            t.literal("s")
            t.wait_text("(S)ound: AN")
            t.literal("1")
            t.wait_for(lambda ls: not any("Geschwindigkeit" in ln for ln in ls), what="the game")
            t.literal("l")
            t.wait_text("Taste druecken")
            # The box takes its key once the level sound has played: these wait their turn.
            t.send("Escape")  # dismisses the box; the next level starts
            t.send("Escape")  # leaves the game
            t.wait_text("Geschwindigkeit waehlen")
            t.send("Escape")
            self.assertEqual(t.wait_exit(), 0)
            samples = load(capture)

        stretches = sounding_stretches(samples)
        self.assertEqual(len(stretches), 2, "the start-up sweep and the level sound: %s" % stretches)
        self.check_effect(samples, stretches[0], START_SWEEP, "start-up sweep")
        self.check_effect(samples, stretches[1], LEVEL_SOUND, "level sound")

    def test_a_replay_sounds_as_the_game_did(self):
        # The sound switched on in the menu is in the recording, as its key: the replay plays
        # the start-up sweep and the level sound again, with no key of the viewer's.
        recording = os.path.join(tempfile.mkdtemp(prefix="rx-replay-sound-"), "run.rec")
        self.addCleanup(shutil.rmtree, os.path.dirname(recording))
        heard = []
        for command in ("--record", "--replay"):
            with Tmux(env={"ALSA_CONFIG_PATH": CAPTURE_CONF}) as t:
                capture = os.path.join(t.tmpdir, "sound.raw")
                t.env["RINGELIX_CAPTURE"] = capture
                t.start("env -u RINGELIX_AUDIO %s %s %s" % (GAME, command, recording))
                if command == "--record":
                    t.wait_text("Geschwindigkeit waehlen")
                    t.literal("s")
                    t.wait_text("(S)ound: AN")
                    t.literal("1")
                    t.wait_for(lambda ls: not any("Geschwindigkeit" in ln for ln in ls),
                               what="the game")
                    t.literal("l")
                    t.wait_text("Taste druecken")
                    t.send("Escape")
                    t.send("Escape")
                    t.wait_text("Geschwindigkeit waehlen")
                    t.send("Escape")
                self.assertEqual(t.wait_exit(30), 0)
                heard.append(load(capture))
        for samples, name in zip(heard, ("played", "replayed")):
            stretches = sounding_stretches(samples)
            self.assertEqual(len(stretches), 2, "%s: the sweep and the level sound" % name)
            self.check_effect(samples, stretches[0], START_SWEEP, name + ": start-up sweep")
            self.check_effect(samples, stretches[1], LEVEL_SOUND, name + ": level sound")

    def test_a_signal_cuts_the_tone_at_once(self):
        with Tmux(env={"ALSA_CONFIG_PATH": CAPTURE_CONF}) as t:
            capture = os.path.join(t.tmpdir, "sound.raw")
            pid_file = os.path.join(t.tmpdir, "pid")
            t.env["RINGELIX_CAPTURE"] = capture
            t.start("env -u RINGELIX_AUDIO sh -c 'echo $$ > %s; exec %s'" % (pid_file, GAME))
            t.wait_text("Geschwindigkeit waehlen")
            t.literal("s")
            t.wait_text("(S)ound: AN")
            t.literal("1")
            t.wait_for(lambda ls: not any("Geschwindigkeit" in ln for ln in ls), what="the game")
            sweep_bytes = os.path.getsize(capture)
            t.literal("l")
            # A tenth of a second into the level sound, end the program.
            into = sweep_bytes + RATE // 10 * 2
            end = time.monotonic() + 10
            while time.monotonic() < end and os.path.getsize(capture) < into:
                time.sleep(0.005)
            with open(pid_file) as f:
                pid = int(f.read())
            os.kill(pid, signal.SIGTERM)
            self.assertEqual(t.wait_exit(), 128 + signal.SIGTERM)
            cut_ms = (os.path.getsize(capture) - into) / 2 * 1000 / RATE
            # What was rendered ahead of the device, plus the time to notice the signal.
            self.assertLess(cut_ms, 100, "the level sound went on after the signal")
            # Nothing of the program is left that could write on: the capture is final.
            with self.assertRaises(ProcessLookupError):
                os.kill(pid, 0)

    def test_the_audio_thread_sleeps_while_silent_and_paces_itself(self):
        # The null device takes samples as fast as they come: a thread that waited on the
        # device would spin there, and one that polled would spin while silent.
        env = dict(os.environ, RINGELIX_AUDIO="null")
        env.pop("ALSA_CONFIG_PATH", None)
        out = subprocess.run([build_path("tests", "audio_replay")], env=env, capture_output=True,
                             text=True, timeout=30).stdout
        report = dict(line.split(" ", 1) for line in out.splitlines())
        self.assertEqual(report.get("audio:"), "open", out)
        self.assertLess(float(report["cpu_silent_us_per_s"]), 1000, out)  # under 0.1 % of a core
        self.assertLess(float(report["cpu_sounding_us_per_s"]), 100000, out)  # under 10 %
        self.assertEqual(report["device_lost"], "0", out)

    def test_without_audio_the_game_runs_silent_and_says_nothing(self):
        # A library of that name that cannot be loaded stands for none: the loader takes
        # the first one it finds on LD_LIBRARY_PATH.
        no_library = tempfile.mkdtemp(prefix="rx-nolib-")
        self.addCleanup(shutil.rmtree, no_library)
        open(os.path.join(no_library, "libasound.so.2"), "w").close()
        cases = [
            ("audio off", {"RINGELIX_AUDIO": "none", "ALSA_CONFIG_PATH": CAPTURE_CONF}),
            ("no library", {"LD_LIBRARY_PATH": no_library, "ALSA_CONFIG_PATH": CAPTURE_CONF}),
            ("no such device", {"RINGELIX_AUDIO": "nosuchdevice", "ALSA_CONFIG_PATH": CAPTURE_CONF}),
            ("no default device", {"ALSA_CONFIG_PATH": os.devnull}),
        ]
        for name, env in cases:
            with self.subTest(name), Tmux(env=env) as t:
                capture = os.path.join(t.tmpdir, "sound.raw")
                t.env["RINGELIX_CAPTURE"] = capture
                errors = os.path.join(t.tmpdir, "stderr")
                unset = "" if "RINGELIX_AUDIO" in env else "env -u RINGELIX_AUDIO "
                # Standard error apart, so that a message wiped by the first screen still shows.
                t.start("%s%s 2>%s" % (unset, GAME, errors))
                # The start-up sweep has played before the menu shows; standard error, read
                # once the program has ended, holds anything it or the library said.
                lines = t.wait_text("Beenden mit Escape")
                self.assertTrue(lines[0].startswith("Ringelix V2.5"), "\n".join(lines))
                self.assertFalse(any("ALSA" in ln or "snd_" in ln for ln in lines), "\n".join(lines))
                t.send("Escape")
                self.assertEqual(t.wait_exit(), 0)
                with open(errors) as f:
                    self.assertEqual(f.read(), "")
                self.assertFalse(os.path.exists(capture), "nothing captured")

    def test_the_documents_say_what_the_audio_variable_takes(self):
        # Any PCM definition, plugins that write files or run commands included: not just a
        # device's name.
        words = "ALSA PCM name or definition"
        help_text = subprocess.run([GAME, "--help"], capture_output=True, text=True).stdout
        self.assertIn(words, " ".join(help_text.split()))
        for doc in (os.path.join("doc", "terminal.md"), os.path.join("doc", "ringelix.6")):
            with open(os.path.join(SOURCE, doc)) as f:
                self.assertIn(words, " ".join(f.read().split()), doc)


if __name__ == "__main__":
    unittest.main()

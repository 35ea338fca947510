"""Recordings of the real binary in a real terminal: a game played with --record replays with
--replay to the same screens, the viewer's keys pausing it and Escape ending it with the
terminal given back; the game kept in the best scores is marked by --scores and watched with
--watch; --cast writes an asciicast that asciinema accepts; and what is not a recording, or
a file that must not be written, is refused before the terminal is touched."""

import concurrent.futures
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import tmuxlib  # noqa: E402
from test_scores import GAME_OVER, LIFE_LOST, box_row, menu_shown  # noqa: E402

GAME = tmuxlib.GAME


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def run_without_terminal(*args, env=None):
    return subprocess.run([GAME, *args], stdin=subprocess.DEVNULL, capture_output=True,
                          start_new_session=True, timeout=30, env=env)


def settled(t):
    """The screen once two looks in a row agree: a box that has just been drawn whole."""
    return t.wait_for(lambda ls: ls == t.screen(), 10, "a settled screen")


def stopped(t, quiet=0.3, timeout=10):
    """The screen once it has not changed for `quiet` seconds: a replay paused."""
    end = time.monotonic() + timeout
    last, since = t.screen(), time.monotonic()
    while time.monotonic() < end:
        now = t.screen()
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return now
    raise AssertionError("the screen did not stop:\n" + "\n".join(last))


class RecordingsInTmux(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        """One game recorded: speed 8, up into the wall three times, each box answered, then
        n and Escape. The boxes' screens are what the replays must show again."""
        cls.dir = tempfile.mkdtemp(prefix="rx-recordings-")
        cls.state = os.path.join(cls.dir, "state")
        cls.recording = os.path.join(cls.dir, "game.rec")
        cls.boxes = []
        with tmuxlib.Tmux(env={"XDG_STATE_HOME": cls.state}) as t:
            t.start("%s --record %s" % (GAME, shlex.quote(cls.recording)))
            t.wait_for(menu_shown, 10, "the menu")
            t.literal("8")
            for lives in (3, 2, 1):
                t.wait_for(lambda ls: ls[24].startswith("Punkte") and "Leben %d" % lives in ls[24]
                           and box_row(ls, 12) not in (LIFE_LOST, GAME_OVER), 10,
                           "play with %d lives" % lives)
                t.send("Up")
                t.wait_for(lambda ls: box_row(ls, 12) == LIFE_LOST, 10, "the life-lost box")
                cls.boxes.append(settled(t))
                t.literal(" ")
            t.wait_for(lambda ls: box_row(ls, 12) == GAME_OVER, 10, "the game-over box")
            cls.boxes.append(settled(t))
            t.literal("n")
            t.wait_for(menu_shown, 10, "the menu")
            t.send("Escape")
            if t.wait_exit(10) != 0:
                raise AssertionError("the recorded game did not end with status 0")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def test_the_file_is_the_run_in_whole_lines(self):
        text = read(self.recording)
        self.assertRegex(text, r"\Aringelix-recording 1\nprogram \d+\.\d+\.\d+ 1\n")
        lines = text.split("\n")
        self.assertEqual(lines[-1], "", "ends with its LF")
        self.assertRegex(lines[-2], r"^end \d+$")
        for line in lines[2:-2]:
            self.assertRegex(line, r"^\d+ \d+( \d+)?$")
        self.assertIn("0 72", text, "the cursor key Up, as code 0 and its scan code")

    def test_the_headless_host_replays_what_the_terminal_showed(self):
        r = subprocess.run([tmuxlib.build_path("tests", "replay_headless"), self.recording],
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        out = r.stdout.split("\n")
        screens = []
        for k, line in enumerate(out):
            if line.startswith("screen "):
                screens.append(out[k + 1:k + 26])
        self.assertEqual(screens, self.boxes, "every box, cell for cell")
        self.assertRegex(out[-2], r"^waits \d+ ended$")

    def test_replay_shows_the_same_screens_and_gives_the_terminal_back(self):
        with tmuxlib.Tmux() as t:
            t.start(t.stty_around("%s --replay %s" % (GAME, shlex.quote(self.recording))))
            # Half the pace: each box stays two seconds, long enough to be seen on a busy
            # machine.
            t.literal("-")
            for k, box in enumerate(self.boxes):
                t.wait_for(lambda ls: ls == box, 30, "box %d as played" % (k + 1))
            self.assertEqual(t.wait_exit(30), 0)
            t.wait_text("Adios, Amigo!")
            before, after = t.stty_before_after()
            self.assertEqual(after, before, "stty -g equal before and after")
            self.assertEqual(t.wait_format("#{alternate_on}", "0"), "0", "the user's screen back")

    def test_space_pauses_and_escape_ends_the_replay(self):
        with tmuxlib.Tmux() as t:
            t.start(t.stty_around("%s --replay %s" % (GAME, shlex.quote(self.recording))),
                    linger=10)
            t.wait_for(lambda ls: ls[24].startswith("Punkte"), 10, "the game in play")
            t.literal(" ")
            # At speed 8 the snake moves every 50 ms: still for 300 ms is paused.
            still = stopped(t)
            t.wait_still(lambda ls: ls == still, 1.0, "the pause")
            t.literal(" ")
            t.wait_for(lambda ls: ls != still, 10, "the replay going on")
            t.send("Escape")
            self.assertEqual(t.wait_exit(10), 0)
            before, after = t.stty_before_after()
            self.assertEqual(after, before, "stty -g equal before and after")
            self.assertEqual(t.wait_format("#{alternate_on} #{cursor_flag}", "0 1"), "0 1")

    def test_the_kept_game_is_marked_and_watched(self):
        env = dict(os.environ, XDG_STATE_HOME=self.state, TZ="UTC")
        listing = run_without_terminal("--scores", env=env)
        self.assertEqual(listing.returncode, 0, listing.stderr)
        lines = listing.stdout.decode().split("\n")
        self.assertRegex(lines[4], r"^     1       0      1  \d{4}-\d\d-\d\d \d\d:\d\d  \*$")
        self.assertIn("* recorded: ringelix --watch SPEED RANK shows the game again.", lines)
        with tmuxlib.Tmux() as t:
            t.start(t.stty_around("env XDG_STATE_HOME=%s %s --watch 8 1"
                                  % (shlex.quote(self.state), GAME)))
            t.literal("-")
            # The game from its start, the menu before it run unseen.
            first = t.wait_for(lambda ls: any(ln.strip() for ln in ls), 10, "a screen")
            self.assertFalse(menu_shown(first), "the watch starts with the game")
            # To the game's end: the box of the last life lost, where its points are final.
            for k, box in enumerate(self.boxes[:3]):
                t.wait_for(lambda ls: ls == box, 30, "box %d as played" % (k + 1))
            self.assertEqual(t.wait_exit(30), 0, "over at the game's end")
            before, after = t.stty_before_after()
            self.assertEqual(after, before, "stty -g equal before and after")

    def test_the_cast_is_an_asciicast_that_asciinema_takes(self):
        if not shutil.which("asciinema"):
            self.skipTest("asciinema is not installed")
        cast = os.path.join(self.dir, "game.cast")
        started = time.monotonic()
        r = run_without_terminal("--replay", self.recording, "--cast", cast)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertLess(time.monotonic() - started, 5, "written without waiting in real time")
        head = read(cast).split("\n")[0]
        self.assertRegex(head, r'^\{"version": 2, "width": 80, "height": 25,')
        to_stdout = run_without_terminal("--replay", self.recording, "--cast", "-")
        self.assertEqual(to_stdout.stdout.decode(), read(cast))
        with tmuxlib.Tmux() as t:
            t.start("asciinema cat %s" % shlex.quote(cast))
            self.assertEqual(t.wait_exit(20), 0)
            t.wait_text("Adios, Amigo!")


class CutShort(unittest.TestCase):
    def test_a_run_ended_by_a_signal_leaves_whole_lines_that_replay(self):
        with tmuxlib.Tmux() as t:
            rec = os.path.join(t.tmpdir, "cut.rec")
            pid_file = os.path.join(t.tmpdir, "pid")
            t.start("sh -c %s" % shlex.quote("echo $$ > %s; exec %s --record %s"
                                             % (shlex.quote(pid_file), GAME, shlex.quote(rec))))
            t.wait_for(menu_shown, 10, "the menu")
            t.literal("8")
            t.wait_for(lambda ls: box_row(ls, 12) == LIFE_LOST, 20, "the life-lost box")
            t.literal(" ")
            t.wait_for(lambda ls: "Leben 2" in ls[24] and box_row(ls, 12) != LIFE_LOST, 20,
                       "play on")
            with open(pid_file) as f:
                os.kill(int(f.read()), signal.SIGTERM)
            self.assertEqual(t.wait_exit(10), 128 + signal.SIGTERM)
            text = read(rec)
            r = subprocess.run([tmuxlib.build_path("tests", "replay_headless"), rec],
                               capture_output=True, text=True, timeout=60)
        self.assertTrue(text.endswith("\n"), "whole lines only")
        self.assertNotIn("\nend ", text, "no end: the run did not end cleanly")
        self.assertEqual(r.returncode, 0, r.stderr)
        out = r.stdout.split("\n")
        # Replayed to its last press, the box answered, and over at the next box.
        self.assertEqual(sum(1 for line in out if line.startswith("screen ")), 2)
        self.assertRegex(out[-2], r"^waits \d+ over$")


def bytes_of_a_lost_game(command, term):
    """What the game writes to the terminal and to standard output in a game at speed 8 left
    to run into the wall three times, each box answered, then n and Escape. Every key comes
    while the game waits for one, so the bytes are the same on every run."""
    with tmuxlib.Tmux(term=term) as t:
        raw = os.path.join(t.tmpdir, "raw")
        out = os.path.join(t.tmpdir, "out")
        t.start("%s; %s > %s; s=$?; printf END; (exit $s)" % (t.gate(), command, out))
        t.pipe_output(raw)
        t.open_gate()
        t.wait_for(menu_shown, 10, "the menu")
        t.literal("8")
        for lives in (3, 2, 1):
            t.wait_for(lambda ls: "Leben %d" % lives in ls[24] and box_row(ls, 12) != LIFE_LOST,
                       20, "play with %d lives" % lives)
            t.wait_for(lambda ls: box_row(ls, 12) == LIFE_LOST, 20, "the life-lost box")
            t.literal(" ")
        t.wait_for(lambda ls: box_row(ls, 12) == GAME_OVER, 20, "the game-over box")
        t.literal("n")
        t.wait_for(menu_shown, 10, "the menu")
        t.send("Escape")
        if t.wait_exit(10) != 0:
            raise AssertionError("the game did not end with status 0")
        return tmuxlib.read_when_ends_with(raw, b"END"), read(out)


class RecordingChangesNothingSeen(unittest.TestCase):
    def test_the_same_bytes_with_and_without_a_recording(self):
        for term in ("xterm-256color", "linux", "screen", "vt100"):
            with self.subTest(term):
                where = tempfile.mkdtemp(prefix="rx-same-")
                self.addCleanup(shutil.rmtree, where)
                # Side by side, each game in its own terminal: a game takes twelve seconds.
                commands = [GAME, "%s --record %s" % (GAME, shlex.quote(os.path.join(where, "r")))]
                with concurrent.futures.ThreadPoolExecutor(2) as pool:
                    plain, recorded = pool.map(lambda c: bytes_of_a_lost_game(c, term), commands)
                self.assertEqual(recorded[1], plain[1], "standard output")
                self.assertEqual(recorded[0], plain[0], "the terminal's bytes")
                self.assertTrue(plain[0].endswith(b"END"))
                self.assertRegex(read(os.path.join(where, "r")), r"\nend \d+\n\Z")


class RefusedBeforeTheTerminal(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="rx-refused-")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name, text=None):
        p = os.path.join(self.dir, name)
        if text is not None:
            with open(p, "wb") as f:
                f.write(text)
        return p

    def test_what_is_not_a_recording(self):
        head = b"ringelix-recording 1\nprogram 2.5.0 1\n"
        for name, data, said in [
            ("foreign", b"#!/bin/sh\n", "not a recording"),
            ("newer", b"ringelix-recording 4\n", "a recording of a newer format (version 4)"),
            ("other", b"ringelix-recording 1\nprogram 1.0.0 0\n",
             "a recording of ringelix 1.0.0, which plays the keys differently"),
            ("corrupt", head + b"3 0 999\n", "line 3 is not a key press"),
        ]:
            with self.subTest(name):
                p = self.path(name, data)
                r = run_without_terminal("--replay", p)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr.decode(), "ringelix: %s: %s\n" % (p, said))
        r = run_without_terminal("--replay", os.path.join(self.dir, "missing"))
        self.assertEqual(r.returncode, 1)
        self.assertRegex(r.stderr.decode(), r"\Aringelix: cannot open [^\n]*missing: No such")
        r = run_without_terminal("--replay", "/dev/zero")
        self.assertEqual((r.returncode, r.stderr.decode()),
                         (1, "ringelix: /dev/zero: not a regular file\n"))

    def test_record_does_not_write_over_a_file_unless_forced(self):
        kept = self.path("kept", b"the user's own\n")
        r = run_without_terminal("--record", kept)
        self.assertEqual((r.returncode, r.stderr.decode()),
                         (1, "ringelix: %s exists; --force writes over it\n" % kept))
        self.assertEqual(read(kept), "the user's own\n")
        link = self.path("link")
        os.symlink(kept, link)
        r = run_without_terminal("--record", link, "--force")
        self.assertEqual(r.returncode, 1)
        self.assertIn("is a symbolic link", r.stderr.decode())
        self.assertEqual(read(kept), "the user's own\n")
        # Forced: written over, though without a terminal the run itself is refused.
        r = run_without_terminal("--record", kept, "--force")
        self.assertEqual(r.returncode, 1)
        self.assertTrue(read(kept).startswith("ringelix-recording 1\n"))

    def test_usage_errors(self):
        rec = self.path("r", b"")
        for args, said in [
            (["--record"], "option '--record' requires an argument"),
            (["--watch", "8"], "option '--watch' requires two arguments"),
            (["--watch", "9", "1"],
             "--watch takes a speed (1 to 8) and a rank (1 to 10), not '9 1'"),
            (["--watch", "8", "01"],
             "--watch takes a speed (1 to 8) and a rank (1 to 10), not '8 01'"),
            (["--force"], "--force goes with --record"),
            (["--cast", "-"], "--cast goes with --replay or --watch"),
            (["--replay", rec, "--watch", "1", "1"], "--replay and --watch go one at a time"),
            (["--record", rec, "--replay", rec], "--record goes with neither --replay nor --watch"),
        ]:
            with self.subTest(args):
                r = run_without_terminal(*args)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stderr.decode().splitlines(),
                                 ["ringelix: " + said,
                                  "Try 'ringelix --help' for more information."])
        self.assertTrue(re.search("--record FILE", run_without_terminal("--help").stdout.decode()))


if __name__ == "__main__":
    unittest.main()

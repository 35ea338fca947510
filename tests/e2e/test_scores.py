"""The best scores of the real binary in a real terminal: a game lost at speed 8 is in the
score file while its game-over box still waits, ringelix --scores shows it, and where the
state directory cannot be written the game plays as always and says why once, on standard
error, after its farewell."""

import fcntl
import os
import re
import shlex
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import tmuxlib  # noqa: E402

LIFE_LOST = "\u2551        Oh, oh...       \u2551"
GAME_OVER = "\u2551       GAME OVER!       \u2551"


def box_row(lines, y):
    return lines[y - 1][26:52]


def menu_shown(lines):
    return lines[23].startswith("    Beenden mit Escape")


def lose_a_life(t, lives):
    """Up into the top wall with lives left: the life-lost box, not yet answered."""
    t.wait_for(lambda ls: ls[24].startswith("Punkte") and "Leben %d" % lives in ls[24]
               and box_row(ls, 12) not in (LIFE_LOST, GAME_OVER), 10,
               "play with %d lives" % lives)
    t.send("Up")
    t.wait_for(lambda ls: box_row(ls, 12) == LIFE_LOST, 10, "the life-lost box")


def lose_three_lives(t):
    """Up into the top wall, three times, each box answered: the game-over box."""
    for lives in (3, 2, 1):
        lose_a_life(t, lives)
        t.literal(" ")
    return t.wait_for(lambda ls: box_row(ls, 12) == GAME_OVER, 10, "the game-over box")


def lose_a_game_at_speed_8(t, test):
    """From the menu: speed 8, and the game lost. Returns the game-over box's screen."""
    t.wait_for(menu_shown, 10, "the menu")
    t.literal("8")
    lines = lose_three_lives(t)
    test.assertEqual(box_row(lines, 14), "\u2551 Nochmal spielen? (J/N) \u2551")
    return lines


def leave(t, test):
    """n to the menu, Escape to the farewell; checks exit status 0 and the farewell."""
    t.literal("n")
    t.wait_for(menu_shown, 10, "the menu")
    t.send("Escape")
    test.assertEqual(t.wait_exit(10), 0)
    t.wait_text("Adios, Amigo!")


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


class ScoresInTmux(unittest.TestCase):
    def test_a_lost_game_is_kept_and_listed(self):
        with tmuxlib.Tmux(env={"TZ": "UTC"}) as t:
            state = t.env["XDG_STATE_HOME"]
            err = os.path.join(t.tmpdir, "stderr")
            t.start("%s 2> %s" % (tmuxlib.GAME, shlex.quote(err)))
            lose_a_game_at_speed_8(t, self)
            # Kept at the game's end, while its box waits: not only at the farewell.
            table = read(os.path.join(state, "ringelix", "scores"))
            self.assertRegex(table, r"\Aringelix scores 1\n#[^\n]*\n8 0 1 "
                                    r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\n\Z")
            self.assertEqual(os.stat(os.path.join(state, "ringelix")).st_mode & 0o777, 0o700)
            leave(t, self)
            self.assertEqual(read(err), "", "nothing said: no file trouble, no points to boast of")

            listing = subprocess.run([tmuxlib.GAME, "--scores"], capture_output=True, text=True,
                                     stdin=subprocess.DEVNULL, timeout=10,
                                     env=dict(os.environ, XDG_STATE_HOME=state, TZ="UTC"))
            self.assertEqual(listing.returncode, 0, listing.stderr)
            lines = listing.stdout.split("\n")
            self.assertEqual(lines[0], "Best scores, from %s/ringelix/scores" % state)
            self.assertEqual(lines[2:4], ["Speed 8, Killer Mode", "  rank  points  level  date"])
            # Marked: its recording is kept beside the table.
            self.assertRegex(lines[4], r"^     1       0      1  \d{4}-\d\d-\d\d \d\d:\d\d  \*$")
            self.assertEqual(table.split("\n")[2].split(" ")[3][:16].replace("T", " "),
                             lines[4][23:39], "the date as kept, in local time (UTC here)")

    def check_unwritable(self, command, reason, env=None):
        with tmuxlib.Tmux(env=env) as t:
            err = os.path.join(t.tmpdir, "stderr")
            t.start("%s 2> %s" % (command, shlex.quote(err)))
            lose_a_game_at_speed_8(t, self)
            t.literal("j")  # a second game over: still said only once
            lose_three_lives(t)
            leave(t, self)
            everything = t.tmux("capture-pane", "-t", "0", "-p", "-S", "-")
            rows = [row.rstrip() for row in everything.split("\n")]
            self.assertEqual(rows[:4], ["", "Ringelix beendet", "", "    Adios, Amigo!"])
            said = read(err)
            self.assertRegex(said, r"\Aringelix: the score could not be kept: [^\n]*%s\n\Z"
                             % re.escape(reason))
            return said

    def test_home_unset(self):
        said = self.check_unwritable("env -u HOME -u XDG_STATE_HOME %s" % tmuxlib.GAME,
                                     "HOME is not set")
        self.assertEqual(said, "ringelix: the score could not be kept: HOME is not set\n")

    def test_what_is_said_starts_a_line_where_output_and_errors_go_together(self):
        # ringelix > log 2>&1, or 2>&1 | tee: the farewell ends without a newline off a
        # terminal, and what is said after it must not run on from it.
        with tmuxlib.Tmux() as t:
            log = os.path.join(t.tmpdir, "log")
            t.start("env -u HOME -u XDG_STATE_HOME %s > %s 2>&1" % (tmuxlib.GAME,
                                                                     shlex.quote(log)))
            lose_a_game_at_speed_8(t, self)
            t.literal("n")
            t.wait_for(menu_shown, 10, "the menu")
            t.send("Escape")
            self.assertEqual(t.wait_exit(10), 0)
            self.assertEqual(read(log), "\nRingelix beendet\n\n    Adios, Amigo!\n"
                             "ringelix: the score could not be kept: HOME is not set\n")

    def test_home_with_escapes_that_is_a_file(self):
        where = tempfile.mkdtemp(prefix="rx-home-")
        home = os.path.join(where, "rx-home-\x1b]0;pwned\x07")
        with open(home, "w") as f:
            f.write("a file\n")
        try:
            said = self.check_unwritable(
                "env -u XDG_STATE_HOME HOME=%s %s" % (shlex.quote(home), tmuxlib.GAME),
                "Not a directory")
            self.assertNotIn("\x1b", said)
            self.assertIn("rx-home-\\e]0;pwned\\a", said)
        finally:
            os.unlink(home)
            os.rmdir(where)

    def test_read_only_state_directory(self):
        probe = subprocess.run(["unshare", "-m", "sh", "-c",
                                "mount -t tmpfs -o ro,size=64k rx-probe /mnt"],
                               capture_output=True)
        if probe.returncode != 0:
            self.skipTest("no mount namespace with a tmpfs here (needs root): %s"
                          % probe.stderr.decode().strip())
        state = tempfile.mkdtemp(prefix="rx-state-ro-")
        try:
            mount = "mount -t tmpfs -o ro,size=64k rx-state %s && exec %s" % (
                shlex.quote(state), tmuxlib.GAME)
            self.check_unwritable("unshare -m sh -c %s" % shlex.quote(mount),
                                  "Read-only file system",
                                  env={"XDG_STATE_HOME": state})
        finally:
            os.rmdir(state)

    def test_a_file_size_limit_fails_the_write_and_the_game_goes_on(self):
        # ulimit -f 0: the new table cannot be written. Standard error stays on the terminal,
        # where the limit does not apply.
        with tmuxlib.Tmux() as t:
            state = os.path.join(t.env["XDG_STATE_HOME"], "ringelix")
            t.start("sh -c %s" % shlex.quote("ulimit -f 0; exec %s" % tmuxlib.GAME))
            lose_a_game_at_speed_8(t, self)
            leave(t, self)
            t.wait_text("ringelix: the score could not be kept")
            joined = t.tmux("capture-pane", "-t", "0", "-p", "-J").split("\n")
            self.assertIn("ringelix: the score could not be kept: cannot write %s/scores: "
                          "File too large" % state, [ln.rstrip() for ln in joined])
            self.assertEqual(sorted(os.listdir(state)), ["scores.lock"], "no scores.new left")

    def test_an_end_asked_for_does_not_wait_for_the_lock(self):
        # Another game holds the lock: the one that ends is in the lock's wait at the box of its
        # last life when SIGTERM comes, and ends by it at once, not at the wait's bound (1.5 s).
        with tmuxlib.Tmux() as t:
            state = os.path.join(t.env["XDG_STATE_HOME"], "ringelix")
            os.makedirs(state)
            with open(os.path.join(state, "scores.lock"), "w") as lock:
                fcntl.flock(lock, fcntl.LOCK_EX)
                t.start(tmuxlib.GAME)
                t.wait_for(menu_shown, 10, "the menu")
                t.literal("8")
                for lives in (3, 2):
                    lose_a_life(t, lives)
                    t.literal(" ")
                lose_a_life(t, 1)
                pid = int(t.pane_format("#{pane_pid}"))
                pid = next(int(c) for c in open("/proc/%d/task/%d/children" % (pid, pid)).read()
                           .split())
                asked = time.monotonic()
                os.kill(pid, signal.SIGTERM)
                status = t.wait_exit(10)
                took = time.monotonic() - asked
            self.assertEqual(status, 128 + signal.SIGTERM)
            self.assertLess(took, 1.0, "waited for the lock")


if __name__ == "__main__":
    unittest.main()

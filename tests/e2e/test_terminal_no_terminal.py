"""No terminal to play on: without a controlling terminal (as under setsid), or with a TERM that
is unknown or cannot position the cursor or has a capability the game cannot use, or a stack
limit too small, or too few file descriptors to set up with, one line on standard error
naming the cause, exit status 1, and nothing else written. A TERM made of escape sequences
is named with them made visible, and leaves the terminal's modes and title alone. With just
enough descriptors the game plays, resizes and signals included; with standard descriptors
closed, it plays as with them open."""

import errno
import os
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import GAME, PROBE, Tmux, read_when_ends_with  # noqa: E402
from ptylib import Pty, killed_by  # noqa: E402


class NoTerminalTest(unittest.TestCase):
    def test_no_controlling_terminal(self):
        for program in (GAME, PROBE):
            with self.subTest(os.path.basename(program)):
                r = subprocess.run([program], stdin=subprocess.DEVNULL, capture_output=True,
                                   start_new_session=True, timeout=10)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stdout, b"")
                lines = r.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, r.stderr)
                self.assertIn("/dev/tty", lines[0])

    def refused(self, t, command):
        """Runs command (the game's, with its environment) in t; checks that it ends with
        status 1 and writes nothing to the terminal or to standard output; returns the lines
        on its standard error."""
        raw = os.path.join(t.tmpdir, "raw")
        # The gate lets the pane's output be recorded before the game starts; the mark
        # after it shows the recording works.
        t.start("%s; %s > out 2> err; s=$?; printf END; (exit $s)" % (t.gate(), command))
        t.pipe_output(raw)
        t.open_gate()
        self.assertEqual(t.wait_exit(), 1)
        with open(os.path.join(t.tmpdir, "err")) as f:
            lines = f.read().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertEqual(os.path.getsize(os.path.join(t.tmpdir, "out")), 0)
        self.assertEqual(read_when_ends_with(raw, b"END"), b"END", "nothing written to the terminal")
        return lines

    def test_unusable_term(self):
        for term in ("dumb", "no-such-terminal"):
            with self.subTest(term), Tmux() as t:
                lines = self.refused(t, "TERM=%s %s" % (term, GAME))
                self.assertIn("'%s'" % term, lines[0])
                self.assertIn("TERM", lines[0])

    def test_capability_the_game_cannot_use(self):
        # A cursor address that prints its row and column as text would read the numbers as
        # pointers.
        with Tmux() as t:
            source = os.path.join(t.tmpdir, "rx-cup-s.src")
            with open(source, "w") as f:
                f.write("rx-cup-s|test,\n\tcup=\\E[%p1%s;%p2%sH, use=xterm-256color,\n")
            subprocess.run(["tic", "-o", os.path.join(t.tmpdir, "ti"), source], check=True)
            lines = self.refused(t, "TERMINFO=ti TERM=rx-cup-s %s" % GAME)
            self.assertIn("'rx-cup-s' (TERM) has a cup the game cannot use", lines[0])

    def test_stack_limit_too_small(self):
        with Tmux() as t:
            lines = self.refused(t, "(ulimit -s 64; exec %s)" % GAME)
            self.assertIn("stack limit of 64 KB", lines[0])
        # Where only the soft limit is small, the game raises it and plays.
        with Tmux() as t:
            t.start("sh -c 'ulimit -S -s 64; exec %s'" % GAME)
            t.wait_text("Geschwindigkeit")
            t.send("Escape")
            self.assertEqual(t.wait_exit(), 0)

    def test_term_made_of_escape_sequences_is_shown_not_obeyed(self):
        # The name, were it printed raw, would switch to the alternate screen, hide the
        # cursor and set the window's title.
        with Tmux(term="x\x1b[?1049h\x1b[?25l\x1b]2;owned\x07") as t:
            t.start(GAME, linger=30)
            self.assertEqual(t.wait_exit(), 1)
            t.wait_text("unknown terminal type")
            self.assertIn("'x\\e[?1049h\\e[?25l\\e]2;owned\\a' (TERM)", "".join(t.screen()))
            self.assertEqual(t.pane_format("#{alternate_on} #{cursor_flag}"), "0 1")
            self.assertNotIn("owned", t.pane_format("#{pane_title}"))


class OpenFilesLimitTest(unittest.TestCase):
    def test_too_few_descriptors_name_the_cause(self):
        for limit in (4, 5):
            with self.subTest(limit=limit), Pty([GAME], open_files=limit,
                                                stderr_path=os.path.join(self.tmp, "err")) as p:
                self.assertEqual(os.WEXITSTATUS(p.wait_exit()), 1)
                with open(os.path.join(self.tmp, "err")) as f:
                    lines = f.read().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(os.strerror(errno.EMFILE), lines[0])
                self.assertNotIn("unknown terminal type", lines[0])
                self.assertEqual(p.output, b"", "nothing written to the terminal")
                self.assertEqual(p.mode(), p.start_mode)

    def test_just_enough_descriptors_play_safely(self):
        with Pty([GAME], open_files=6) as p:
            p.wait_output(b"Geschwindigkeit")
            # Repainted, centred: the menu's top row moved down by three.
            self.assertIn(b"Geschwindigkeit", p.resize_and_wait(31, 100, b"\x1b[4;11H"))
            os.kill(p.pid, signal.SIGHUP)
            self.assertEqual(killed_by(p.wait_exit()), signal.SIGHUP)
            self.assertEqual(p.mode(), p.start_mode, "the terminal's mode given back")

    def test_closed_standard_descriptors(self):
        # Closed at start, they are /dev/null: the terminal and the signal pipe take numbers
        # of their own, the farewell goes nowhere, and the game plays and ends as usual.
        for redirections in ("<&- >&- 2>err", "<&- >&- 2>&-"):
            with self.subTest(redirections), Tmux() as t:
                t.start("%s %s" % (GAME, redirections))
                t.wait_text("Geschwindigkeit")
                t.literal("1")
                t.wait_text("Punkte")
                t.send("Escape")
                t.wait_text("Geschwindigkeit")
                t.send("Escape")
                self.assertEqual(t.wait_exit(), 0)
                if "err" in redirections:
                    self.assertEqual(os.path.getsize(os.path.join(t.tmpdir, "err")), 0)

    def setUp(self):
        import tempfile
        self.tmp = tempfile.mkdtemp(prefix="rx-e2e-")

    def tearDown(self):
        import shutil
        shutil.rmtree(self.tmp, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()

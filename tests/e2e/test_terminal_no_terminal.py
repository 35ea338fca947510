"""No terminal to play on: without a controlling terminal (as under setsid), or with a TERM that
is unknown or cannot position the cursor, or too few file descriptors to set up with, one line
on standard error naming the cause, exit status 1, and nothing else written. With just enough
descriptors the game plays, resizes and signals included."""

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

    def test_unusable_term(self):
        for term in ("dumb", "no-such-terminal"):
            with self.subTest(term), Tmux() as t:
                raw = os.path.join(t.tmpdir, "raw")
                # The gate lets the pane's output be recorded before the game starts; the
                # mark after it shows the recording works.
                t.start("%s; TERM=%s %s > out 2> err; s=$?; printf END; (exit $s)" % (t.gate(), term, GAME))
                t.pipe_output(raw)
                t.open_gate()
                self.assertEqual(t.wait_exit(), 1)
                with open(os.path.join(t.tmpdir, "err")) as f:
                    lines = f.read().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("'%s'" % term, lines[0])
                self.assertIn("TERM", lines[0])
                self.assertEqual(os.path.getsize(os.path.join(t.tmpdir, "out")), 0)
                self.assertEqual(read_when_ends_with(raw, b"END"), b"END", "nothing written to the terminal")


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

    def setUp(self):
        import tempfile
        self.tmp = tempfile.mkdtemp(prefix="rx-e2e-")

    def tearDown(self):
        import shutil
        shutil.rmtree(self.tmp, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()

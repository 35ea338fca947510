"""No terminal to play on: without a controlling terminal (as under setsid), or with a TERM that
is unknown or cannot position the cursor, one line on standard error, exit status 1, and
nothing else written."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import GAME, PROBE, Tmux, read_when_ends_with  # noqa: E402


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


if __name__ == "__main__":
    unittest.main()

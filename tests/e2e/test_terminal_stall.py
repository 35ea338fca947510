"""A terminal that stops reading (a frozen terminal emulator, a stalled link) never holds the
game: once its output fills the terminal, a signal that asks the program to end still ends it
at once, by that signal, with the terminal's mode given back."""

import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from ptylib import GAME, Pty, killed_by  # noqa: E402

# About a second, as a user would wait; generous for a loaded machine.
BOUND_S = 2.0


class StalledTerminalTest(unittest.TestCase):
    def test_ending_signals_end_the_game_with_output_stalled(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1):
            with self.subTest(signal.Signals(sig).name), Pty([GAME]) as p:
                p.wait_output(b"Geschwindigkeit")
                p.stall()
                sent = time.monotonic()
                os.kill(p.pid, sig)
                status = p.wait_exit(BOUND_S, reading=False)
                took = time.monotonic() - sent
                sys.stderr.write("%s with output stalled: %s after %.3f s\n"
                                 % (signal.Signals(sig).name, "ended" if status is not None
                                    else "still running", took))
                self.assertIsNotNone(status, "still running %.1f s after the signal" % took)
                self.assertEqual(killed_by(status), sig)
                self.assertEqual(p.mode(), p.start_mode, "the terminal's mode given back")


if __name__ == "__main__":
    unittest.main()

"""A terminal that stops reading (a frozen terminal emulator, a stalled link) never holds the
game: once its output fills the terminal, a signal that asks the program to end still ends it
at once, by that signal, with the terminal's mode given back. Whatever way the program leaves
it (a signal, Escape, a crash; a suspend in test_terminal_suspend), the terminal that takes output again is back in the
user's modes: the strings that give it back wait in the kernel's buffer, after what the
program wrote before or in place of it. The farewell waits for a stalled terminal no longer
than a screen update does."""

import os
import shlex
import signal
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from ptylib import GAME, PROBE, Pty, killed_by  # noqa: E402
from tmuxlib import Tmux  # noqa: E402

# About a second, as a user would wait; generous for a loaded machine.
BOUND_S = 2.0

MODES = "#{alternate_on} #{keypad_flag} #{cursor_flag}"
USER_MODES = "0 0 1"
PROGRAM_MODES = "1 1 0"


def modes_shown(output):
    """The modes a terminal emulator (tmux) is in once it has read output from the start."""
    with Tmux() as t:
        path = os.path.join(t.tmpdir, "output")
        with open(path, "wb") as f:
            f.write(output)
        t.start("cat %s" % shlex.quote(path), linger=10)
        t.wait_exit()
        return t.wait_format(MODES, USER_MODES)


def stalled_then(program, end, ready=b"Geschwindigkeit"):
    """Starts program on a pty, stalls its output, ends it with end(pty), then reads all it
    wrote, as a terminal that resumes would. Returns the pty, the wait status (None when still
    running) and the seconds from end to exit."""
    p = Pty([program])
    p.wait_output(ready)
    p.stall()
    sent = time.monotonic()
    end(p)
    status = p.wait_exit(BOUND_S, reading=False)
    took = time.monotonic() - sent
    p.drain()
    return p, status, took


class StalledTerminalTest(unittest.TestCase):
    def test_ending_signals_end_the_game_with_output_stalled(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1):
            with self.subTest(signal.Signals(sig).name):
                p, status, took = stalled_then(GAME, lambda p: os.kill(p.pid, sig))
                with p:
                    sys.stderr.write("%s with output stalled: %s after %.3f s\n"
                                     % (signal.Signals(sig).name, "ended" if status is not None
                                        else "still running", took))
                    self.assertIsNotNone(status, "still running %.1f s after the signal" % took)
                    self.assertEqual(killed_by(status), sig)
                    self.assertEqual(p.mode(), p.start_mode, "the terminal's mode given back")
                    self.assertEqual(modes_shown(p.output), USER_MODES, "the terminal's modes given back")

    def test_every_way_out_gives_the_modes_back_once_output_resumes(self):
        cases = [
            ("Escape in the menu", GAME, b"Geschwindigkeit", lambda p: p.send(b"\x1b")),
            ("a crash", PROBE, b"pid:", lambda p: p.send(b"S")),
        ]
        for name, program, ready, end in cases:
            with self.subTest(name):
                p, status, took = stalled_then(program, end, ready)
                with p:
                    sys.stderr.write("%s with output stalled: ended after %.3f s\n" % (name, took))
                    self.assertIsNotNone(status, "still running %.1f s after %s" % (took, name))
                    self.assertEqual(p.mode(), p.start_mode, "the terminal's mode given back")
                    self.assertEqual(modes_shown(p.output), USER_MODES, "the terminal's modes given back")

    def test_the_farewell_waits_no_longer_than_an_update(self):
        # Output stopped as by flow control: the terminal takes no byte until it is started.
        with Pty([GAME]) as p:
            p.wait_output(b"Geschwindigkeit")
            p.drain()
            termios.tcflow(p.slave, termios.TCOOFF)
            sent = time.monotonic()
            p.send(b"\x1b")
            status = p.wait_exit(3 * BOUND_S, reading=False)
            took = time.monotonic() - sent
            termios.tcflow(p.slave, termios.TCOON)
            sys.stderr.write("Escape with output stopped: %s after %.3f s\n"
                             % ("ended" if status is not None else "still running", took))
            self.assertIsNotNone(status, "still running %.1f s after Escape" % took)
            self.assertEqual(os.WEXITSTATUS(status), 1, "a farewell not written is an error")
            self.assertEqual(p.mode(), p.start_mode, "the terminal's mode given back")


if __name__ == "__main__":
    unittest.main()

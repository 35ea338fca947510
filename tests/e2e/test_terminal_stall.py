"""A terminal that stops reading (a frozen terminal emulator, a stalled link) never holds the
game: once its output fills the terminal, a signal that asks the program to end still ends it
at once, by that signal, with the terminal's mode given back. Whatever way the program leaves
it (a signal, Escape, a crash; a suspend in test_terminal_suspend), the terminal that takes output again is back in the
user's modes: the strings that give it back wait in the kernel's buffer, after what the
program wrote before or in place of it, and where the terminal's output is stopped (flow
control), by a process of their own once output starts. The farewell waits for a stalled
terminal no longer than a screen update does."""

import os
import platform
import shlex
import signal
import struct
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from ptylib import GAME, PROBE, Pty, killed_by, poll  # noqa: E402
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

    def test_output_stopped_by_flow_control(self):
        # The terminal takes no byte until its output is started again: the program ends at
        # once all the same (the farewell waits no longer than an update), and the terminal
        # gets its modes back when output starts, before the shell's prompt.
        cases = [("Escape in the menu", lambda t, pid: t.send("Escape"), 1),
                 ("SIGTERM", lambda t, pid: os.kill(pid, signal.SIGTERM), 128 + signal.SIGTERM),
                 ("SIGTERM while the way out waits", escape_then_sigterm, 128 + signal.SIGTERM)]
        for name, end, status in cases:
            with self.subTest(name), Tmux() as t:
                t.start_shell()
                t.run("echo USER-SCREEN; %s; echo status=$?" % GAME)
                t.wait_text("Geschwindigkeit")
                pid = game_pid(int(t.pane_format("#{pane_pid}")))
                with t.output_stopped():
                    sent = time.monotonic()
                    end(t, pid)
                    ended = poll(lambda: not running(pid), 3 * BOUND_S)
                    took = time.monotonic() - sent
                sys.stderr.write("%s with output stopped: %s after %.3f s\n"
                                 % (name, "ended" if ended else "still running", took))
                self.assertTrue(ended, "still running %.1f s after %s" % (took, name))
                self.assertEqual(t.wait_format(MODES, USER_MODES), USER_MODES, "the modes given back")
                lines = [ln.rstrip() for ln in t.wait_text("status=")]
                self.assertIn("status=%d" % status, lines)
                self.assertEqual(lines[lines.index("status=%d" % status) + 1], "rx$", "the prompt after")
                self.assertIn("USER-SCREEN", lines, "the user's screen")


def escape_then_sigterm(t, pid):
    """Escape, and SIGTERM once the game is on its way out: it waits for the stopped terminal
    for as long as an update may (a ppoll with most of its second left), where the Escape's
    own wait for a key that may follow is 25 ms."""
    if PPOLL is None:
        raise unittest.SkipTest("ppoll's number unknown on %s" % platform.machine())
    t.send("Escape")
    if not poll(lambda: terminal_wait_left(pid) > 0.5, BOUND_S):
        raise AssertionError("the game never waited for the terminal after Escape")
    os.kill(pid, signal.SIGTERM)


# ppoll's number, where the test knows it.
PPOLL = {"x86_64": 271, "aarch64": 73}.get(platform.machine())


def terminal_wait_left(pid):
    """The seconds of timeout of the ppoll the process is in, or 0."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            fields = f.read().split()
        if int(fields[0]) != PPOLL or int(fields[3], 16) == 0:
            return 0
        with open("/proc/%d/mem" % pid, "rb") as mem:
            mem.seek(int(fields[3], 16))
            sec, nsec = struct.unpack("qq", mem.read(16))
        return sec + nsec / 1e9
    except (OSError, ValueError, IndexError):
        return 0


def game_pid(shell):
    with open("/proc/%d/task/%d/children" % (shell, shell)) as f:
        return int(f.read().split()[0])


def running(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


if __name__ == "__main__":
    unittest.main()

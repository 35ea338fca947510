"""Ctrl-C, SIGTERM and SIGHUP end the program with 128 plus the signal's number and the terminal
given back exactly as found; a crash (SIGSEGV, SIGABRT) gives it back too before the default
action; a SIGINT ignored at start stays ignored."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import PROBE, Tmux, probe_pid, sigint_ignored  # noqa: E402

# The shell survives the Ctrl-C (its trap) and starts the probe with SIGINT at its default, as
# a shell in the foreground would: a job started in the background would inherit it ignored.
START = "trap : INT; echo USER-SCREEN; " + "env --default-signal=INT %s" % PROBE


class SignalTest(unittest.TestCase):
    def run_until(self, end, expected_status):
        with Tmux() as t:
            t.start(t.stty_around(START), linger=10)
            lines = t.wait_text("pid:")
            pid = probe_pid(lines)
            self.assertFalse(sigint_ignored(pid), "the probe must start with SIGINT at its default")
            end(t, pid)
            self.assertEqual(t.wait_exit(), expected_status)
            before, after = t.stty_before_after()
            self.assertEqual(after, before, "stty -g equal before and after")
            self.assertEqual(t.wait_format("#{cursor_flag}", "1"), "1", "cursor visible")
            self.assertEqual(t.wait_format("#{alternate_on}", "0"), "0", "the user's screen back")
            t.wait_text("USER-SCREEN")

    def test_ending_signals(self):
        cases = [
            ("Ctrl-C", lambda t, pid: t.send("C-c"), 128 + signal.SIGINT),
            ("SIGTERM", lambda t, pid: os.kill(pid, signal.SIGTERM), 128 + signal.SIGTERM),
            ("SIGHUP", lambda t, pid: os.kill(pid, signal.SIGHUP), 128 + signal.SIGHUP),
        ]
        for name, end, status in cases:
            with self.subTest(name):
                self.run_until(end, status)

    def test_crashes_give_the_terminal_back(self):
        cases = [
            ("SIGSEGV", "S", 128 + signal.SIGSEGV),
            ("SIGABRT", "A", 128 + signal.SIGABRT),
        ]
        for name, key, status in cases:
            with self.subTest(name):
                self.run_until(lambda t, pid: t.literal(key), status)

    def test_sigint_ignored_at_start_stays_ignored(self):
        with Tmux() as t:
            t.start("trap : INT; env --ignore-signal=INT %s" % PROBE)
            lines = t.wait_text("pid:")
            self.assertTrue(sigint_ignored(probe_pid(lines)))
            t.send("C-c")
            t.send("Up")
            t.wait_text("keys: -1 0 72")
            t.literal("q")
            self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()

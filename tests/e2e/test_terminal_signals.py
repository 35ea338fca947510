"""Ctrl-C, SIGTERM and SIGHUP end the program with 128 plus the signal's number and the terminal
given back exactly as found; a crash (SIGSEGV, SIGABRT, a stack overflow) gives it back too
before the default action; so does every other signal whose default action ends a program;
signals ignored at start stay ignored."""

import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import GAME as TMUX_GAME, PROBE, Tmux, probe_pid, sigint_ignored  # noqa: E402
from ptylib import GAME, PROBE as PTY_PROBE, Pty, killed_by  # noqa: E402

# The shell survives the Ctrl-C (its trap) and starts the probe with SIGINT at its default, as
# a shell in the foreground would: a job started in the background would inherit it ignored.
START = "trap : INT; echo USER-SCREEN; env --default-signal=INT %s"


class SignalTest(unittest.TestCase):
    def run_until(self, end, expected_status, env=""):
        """env: variables for the probe, as NAME=value words."""
        with Tmux() as t:
            t.start(t.stty_around(START % ("%s %s" % (env, PROBE))), linger=10)
            lines = t.wait_text("pid:")
            pid = probe_pid(lines)
            self.assertFalse(sigint_ignored(pid), "the probe must start with SIGINT at its default")
            end(t, pid)
            self.assertEqual(t.wait_exit(), expected_status)
            before, after = t.stty_before_after()
            self.assertEqual(after, before, "stty -g equal before and after")
            self.assertEqual(t.wait_format("#{cursor_flag}", "1"), "1", "cursor visible")
            self.assertEqual(t.wait_format("#{alternate_on}", "0"), "0", "the user's screen back")
            self.assertEqual(t.wait_format("#{keypad_flag}", "0"), "0", "the keypad in its usual mode")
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
            ("SIGSEGV on another thread", "T", 128 + signal.SIGSEGV),
            ("stack overflow", "O", 128 + signal.SIGSEGV),
        ]
        for name, key, status in cases:
            with self.subTest(name):
                self.run_until(lambda t, pid: t.literal(key), status)

    def test_a_crash_gives_back_a_terminal_with_long_strings(self):
        # A description of the user's own whose cursor-normal string is 360 bytes long: the
        # restore a crash sends is as long as this terminal's strings.
        terminfo = tempfile.mkdtemp(prefix="rx-terminfo-")
        try:
            source = os.path.join(terminfo, "long.src")
            with open(source, "w") as f:
                f.write("rx-long-cnorm|cnorm 360 bytes long,\n\tcnorm=%s, use=xterm-256color,\n"
                        % (r"\E[?25h" * 60))
            subprocess.run(["tic", "-o", terminfo, source], check=True, capture_output=True)
            self.run_until(lambda t, pid: t.literal("S"), 128 + signal.SIGSEGV,
                           env="TERM=rx-long-cnorm TERMINFO=%s" % terminfo)
        finally:
            shutil.rmtree(terminfo, ignore_errors=True)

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


def child_named(parent, name, timeout=10.0):
    """The pid of parent's child whose command is name, once there is one."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        with open("/proc/%d/task/%d/children" % (parent, parent)) as f:
            for child in f.read().split():
                try:
                    with open("/proc/%s/comm" % child) as c:
                        if c.read().strip() == name:
                            return int(child)
                except OSError:
                    pass  # gone meanwhile
        time.sleep(0.01)
    raise AssertionError("no %s started" % name)


def busy_wait(seconds):
    """Waits for a time shorter than a sleep can be."""
    end = time.perf_counter() + seconds
    while time.perf_counter() < end:
        pass


class TwoEndingSignalsTest(unittest.TestCase):
    # SIGTERM and then SIGINT, the second a few microseconds to a tenth of a millisecond after
    # the first, as `timeout --foreground` and Ctrl-C send them together: the second lands
    # anywhere in the first's way out. Whichever ends the game, the terminal is given back.
    RUNS = 80
    GAPS_US = [0, 10, 20, 25, 30, 35, 40, 50, 60, 80, 100, 150]

    def test_two_ending_signals_back_to_back_in_play(self):
        with Tmux() as t:
            loop = ("for k in $(seq %d); do %s; stty -g > before-$k; %s; echo $? > status-$k; "
                    "stty -g > after-$k; done" % (self.RUNS, t.gate(), TMUX_GAME))
            t.start("sh -c %s" % shlex.quote(loop), linger=10)
            shell = child_named(int(t.pane_format("#{pane_pid}")), "sh")
            for k in range(1, self.RUNS + 1):
                gap = self.GAPS_US[k % len(self.GAPS_US)] / 1e6
                self.one_run(t, shell, k, "run %d, %.0f us apart" % (k, gap * 1e6), gap)

    def one_run(self, t, shell, k, which, gap):
        t.open_gate()
        pid = child_named(shell, "ringelix")
        t.wait_text("Geschwindigkeit waehlen")
        t.literal("3")
        t.wait_for(lambda ls: ls[24].startswith("Punkte"), what="play")
        os.kill(pid, signal.SIGTERM)
        busy_wait(gap)
        try:
            os.kill(pid, signal.SIGINT)
        except ProcessLookupError:
            pass  # ended already, and reaped
        status = os.path.join(t.tmpdir, "status-%d" % k)
        self.assertTrue(poll_file(status), "%s: the game still runs" % which)
        with open(status) as f:
            self.assertIn(int(f.read()), (128 + signal.SIGTERM, 128 + signal.SIGINT), which)
        after = os.path.join(t.tmpdir, "after-%d" % k)
        self.assertTrue(poll_file(after), "%s: the shell goes on" % which)
        with open(os.path.join(t.tmpdir, "before-%d" % k)) as b, open(after) as a:
            self.assertEqual(a.read(), b.read(), "%s: stty -g equal before and after" % which)
        for flag, value, what in (("#{cursor_flag}", "1", "the cursor shown"),
                                  ("#{alternate_on}", "0", "the user's screen"),
                                  ("#{keypad_flag}", "0", "the keypad's usual mode")):
            self.assertEqual(t.wait_format(flag, value), value, "%s: %s" % (which, what))


def poll_file(path, timeout=10.0):
    """Whether the file exists with a whole line in it within timeout seconds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if os.path.exists(path):
            with open(path) as f:
                if f.read().endswith("\n"):
                    return True
        time.sleep(0.01)
    return False


def tput(term, *caps):
    return b"".join(subprocess.run(["tput", "-T", term, c], capture_output=True, check=True).stdout
                    for c in caps)


# Every signal whose default action ends the program, by that action: terminate, or dump core.
TERMINATING = ["SIGHUP", "SIGINT", "SIGTERM", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGPIPE", "SIGVTALRM",
               "SIGPROF", "SIGIO", "SIGPWR", "SIGSTKFLT"]
DUMPING = ["SIGQUIT", "SIGILL", "SIGTRAP", "SIGABRT", "SIGBUS", "SIGFPE", "SIGSEGV", "SIGXCPU",
           "SIGXFSZ", "SIGSYS"]
REAL_TIME = [signal.SIGRTMIN, signal.SIGRTMIN + 1, signal.SIGRTMAX]


class EverySignalTest(unittest.TestCase):
    TERM = "xterm-256color"

    def test_every_signal_that_ends_the_program_gives_the_terminal_back(self):
        # Cursor shown, keypad in its usual mode, the user's screen.
        leave = [tput(self.TERM, c) for c in ("cnorm", "rmkx", "rmcup")]
        cases = [(n, getattr(signal, n)) for n in TERMINATING + DUMPING]
        cases += [("SIGRTMIN+%d" % (s - signal.SIGRTMIN), s) for s in REAL_TIME]
        for name, sig in cases:
            with self.subTest(name), Pty([GAME], term=self.TERM) as p:
                p.wait_output(b"Geschwindigkeit")
                p.drain()
                before = len(p.output)
                os.kill(p.pid, sig)
                status = p.wait_exit()
                self.assertIsNotNone(status, "still running")
                self.assertEqual(killed_by(status), sig, "ended by the signal: 128 + n")
                self.assertEqual(p.mode(), p.start_mode, "the terminal's mode given back")
                for mode in leave:
                    self.assertIn(mode, p.output[before:])

    def test_signals_ignored_at_start_stay_ignored(self):
        ignored = (signal.SIGUSR1, signal.SIGALRM, signal.SIGRTMIN)
        with Pty([GAME], term=self.TERM, ignore=ignored) as p:
            p.wait_output(b"Geschwindigkeit")
            # Delivered before SIGTERM (lower numbers first among pending signals) or at once:
            # had any of them been caught, it would have ended the game first.
            for sig in ignored:
                os.kill(p.pid, sig)
            os.kill(p.pid, signal.SIGTERM)
            self.assertEqual(killed_by(p.wait_exit()), signal.SIGTERM)

    def test_no_padding_text_on_a_crash(self):
        # vt100's strings carry padding ("$<2>" after sgr0), which would show as text.
        for name, key, sigs in (("SIGSEGV", b"S", [signal.SIGSEGV]),
                                ("second request", None, [signal.SIGINT, signal.SIGTERM])):
            with self.subTest(name), Pty([PTY_PROBE], term="vt100", env={"LANG": "C"}) as p:
                p.wait_output(b"pid:")
                if key:
                    p.send(key)
                else:
                    # Both arrive together on continuing, before the host can act: the second
                    # request to end (whichever it is) is answered by the handler itself.
                    os.kill(p.pid, signal.SIGSTOP)
                    os.kill(p.pid, signal.SIGINT)
                    os.kill(p.pid, signal.SIGTERM)
                    os.kill(p.pid, signal.SIGCONT)
                self.assertIn(killed_by(p.wait_exit()), sigs)
                self.assertIn(b"\x1b[m\x0f", p.output, "the reset sequence was sent")
                self.assertNotIn(b"$<", p.output)


if __name__ == "__main__":
    unittest.main()

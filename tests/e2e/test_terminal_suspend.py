"""Ctrl-Z gives the terminal back as found and stops the program; fg repaints the whole screen,
and the game's clock stood still meanwhile. After fg, and after a stop the program could not
catch (SIGSTOP), every mode it set at start is back: the alternate screen, keypad transmit
mode, the cursor hidden."""

import fcntl
import os
import signal
import struct
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from ptylib import poll  # noqa: E402
from tmuxlib import PROBE, Tmux, probe_clock, probe_pid  # noqa: E402

# tmux's flags for the modes the program sets at start, and their values while it runs.
PROGRAM_MODES = {"#{alternate_on}": "1", "#{keypad_flag}": "1", "#{keypad_cursor_flag}": "1",
                 "#{cursor_flag}": "0"}
USER_MODES = {"#{alternate_on}": "0", "#{keypad_flag}": "0", "#{keypad_cursor_flag}": "0",
              "#{cursor_flag}": "1"}


def state(pid):
    """The process's state letter: R, S, T (stopped)..."""
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def written(pid):
    with open("/proc/%d/io" % pid) as f:
        return next(int(ln.split()[1]) for ln in f if ln.startswith("wchar:"))


def foreground_group(pid):
    """The foreground process group of pid's terminal (tpgid), and pid's own group."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[5]), int(fields[2])


def pending_signals(pid):
    with open("/proc/%d/status" % pid) as f:
        return next(int(ln.split()[1], 16) for ln in f if ln.startswith("ShdPnd:"))


def stall_pane(t, pid):
    """Stops the tmux server, so that nobody reads the pane's output, and makes the program
    write (each resize repaints everything) until the terminal takes no more of it. Returns
    the server's pid, to continue it."""
    server = int(t.pane_format("#{pid}"))
    tty = os.open(t.pane_format("#{pane_tty}"), os.O_RDWR | os.O_NOCTTY)
    os.kill(server, signal.SIGSTOP)
    try:
        rows, flat = 25, 0
        while flat < 3:
            before = written(pid)
            rows = 51 - rows  # 25, 26, 25, ...
            fcntl.ioctl(tty, termios.TIOCSWINSZ, struct.pack("HHHH", rows, 80, 0, 0))
            flat = 0 if poll(lambda: written(pid) > before + 100, 0.5) else flat + 1
        fcntl.ioctl(tty, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    finally:
        os.close(tty)
    return server


class SuspendTest(unittest.TestCase):
    def assert_modes(self, t, modes, when):
        for flag, value in modes.items():
            self.assertEqual(t.wait_format(flag, value), value, "%s %s" % (flag, when))

    def test_ctrl_z_and_fg(self):
        with Tmux() as t:
            t.start_shell()
            t.run("echo USER-SCREEN; stty -g > before")
            t.wait_text("USER-SCREEN")
            t.run(PROBE)
            lines = t.wait_for(lambda ls: (probe_clock(ls) or 0) >= 300, what="the probe running")
            clock_before, stopped_at = probe_clock(lines), time.monotonic()

            t.send("C-z")
            lines = t.wait_text("Stopped")
            self.assertTrue(any("USER-SCREEN" in ln for ln in lines), "the user's screen is back")
            self.assert_modes(t, USER_MODES, "while stopped")
            t.run("stty -g > during; cmp -s before during && echo MODE-SAME || echo MODE-DIFFERS")
            lines = t.wait_for(lambda ls: any("MODE-" in ln and "echo" not in ln for ln in ls), what="stty compared")
            self.assertTrue(any(ln.startswith("MODE-SAME") for ln in lines), "\n".join(lines))

            # Stopped, the probe draws nothing for a while of wall time.
            t.wait_still(lambda ls: not any(ln.startswith("pid:") for ln in ls), 1.5, what="the stop")
            t.run("fg")
            lines = t.wait_for(lambda ls: ls[0].startswith("probe") and probe_clock(ls) is not None,
                               what="the probe repainted")
            wall_ms = 1000 * (time.monotonic() - stopped_at)
            self.assertEqual(lines[1][:21], "glyphs:  ☻♥█╔═╗║╚╝☺äA", "the whole screen repainted")
            self.assertTrue(lines[8].startswith("pid:"), "the whole screen repainted")
            ran_ms = probe_clock(lines) - clock_before
            self.assertLess(ran_ms, wall_ms - 1200, "the clock stood still while stopped")
            self.assert_modes(t, PROGRAM_MODES, "after fg")

            t.literal("q")
            t.wait_text("Adios, Amigo!")
            t.run("echo status=$?; stty -g > after; cmp -s before after && echo END-SAME")
            lines = t.wait_for(lambda ls: any(ln.startswith("END-SAME") for ln in ls), what="mode after exit")
            self.assertTrue(any(ln.startswith("status=0") for ln in lines))

    def stopped_then_fg(self, t):
        """The shell says the job stopped, with the user's modes; fg repaints the probe in the
        program's modes; q ends it with its farewell."""
        t.wait_text("Stopped")
        self.assert_modes(t, USER_MODES, "while stopped")
        t.run("fg")
        t.wait_for(lambda ls: ls[0].startswith("probe") and probe_clock(ls) is not None,
                   what="the probe repainted")
        self.assert_modes(t, PROGRAM_MODES, "after fg")
        t.literal("q")
        t.wait_text("Adios, Amigo!")

    def test_ctrl_z_with_output_stalled(self):
        with Tmux() as t:
            t.start_shell()
            t.run(PROBE)
            pid = probe_pid(t.wait_text("pid:"))
            server = stall_pane(t, pid)
            try:
                os.kill(pid, signal.SIGTSTP)  # Ctrl-Z, which tmux cannot send while stopped
                self.assertTrue(poll(lambda: state(pid) == "T", 5), "the game stopped")
            finally:
                os.kill(server, signal.SIGCONT)
            self.stopped_then_fg(t)

    def test_ctrl_z_while_an_update_waits_for_the_terminal(self):
        # Output stopped (flow control): the probe's next update waits for the terminal, and
        # the Ctrl-Z that comes meanwhile is kept for when the wait ends.
        with Tmux() as t:
            t.start_shell()
            t.run(PROBE)
            pid = probe_pid(t.wait_text("pid:"))
            with t.output_stopped():
                # Waiting: what it has written stands still while its clock would redraw.
                flat = []
                self.assertTrue(poll(lambda: flat.append(written(pid)) or flat[-6:] == [flat[-1]] * 6, 5),
                                "the update waiting")
                os.kill(pid, signal.SIGTSTP)
                self.assertTrue(poll(lambda: state(pid) == "T", 5), "the game stopped")
            self.stopped_then_fg(t)

    def test_ctrl_z_when_the_shell_takes_the_terminal_first(self):
        # The order a loaded machine can give: the suspend is asked for, the shell has the
        # terminal back before the program has given it back, fg continues the program.
        # Output stopped (flow control) holds the program in giving the terminal back for an
        # update's bound, which makes the order certain.
        with Tmux() as t:
            t.start_shell()
            t.run(PROBE)
            pid = probe_pid(t.wait_text("pid:"))
            with t.output_stopped():
                os.kill(pid, signal.SIGTSTP)
                self.assertTrue(poll(lambda: not pending_signals(pid) & (1 << (signal.SIGTSTP - 1)), 5),
                                "the suspend noted")
                # Stopped and continued behind its back: the shell has taken the terminal.
                os.kill(pid, signal.SIGSTOP)
                self.assertTrue(poll(lambda: len(set(foreground_group(pid))) == 2, 5), "the shell's terminal")
                os.kill(pid, signal.SIGCONT)
            # Stopped by the terminal (SIGTTOU), since it was continued without it.
            self.assertTrue(poll(lambda: state(pid) == "T", 5), "stopped")
            t.run("clear; fg")
            running = poll(lambda: state(pid) != "T" and probe_clock(t.screen()) is not None, 10)
            state_seen = state(pid)
            if not running:
                os.kill(pid, signal.SIGCONT)
            self.assertTrue(running, "after fg the game runs (state %s)" % state_seen)
            self.assert_modes(t, PROGRAM_MODES, "after fg")
            t.literal("q")
            t.wait_text("Adios, Amigo!")

    def test_ctrl_z_and_fg_with_every_core_busy(self):
        busy = [subprocess.Popen(["sh", "-c", "while :; do :; done"])
                for _ in range(os.cpu_count() or 4)]
        stuck = 0
        tries = 8
        try:
            with Tmux() as t:
                t.start_shell()
                t.run(PROBE)
                pid = probe_pid(t.wait_text("pid:", timeout=30))
                for k in range(tries):
                    t.send("C-z")
                    t.wait_text("Stopped", timeout=30)
                    t.run("clear; fg")
                    # Running again means drawing again: the clock's row comes back.
                    back = poll(lambda: state(pid) != "T" and probe_clock(t.screen()) is not None, 20)
                    if not back:
                        stuck += 1
                        os.kill(pid, signal.SIGCONT)  # freed, for the next try
                        t.wait_for(lambda ls: probe_clock(ls) is not None, 30, "the probe freed")
                t.literal("q")
                t.wait_text("Adios, Amigo!", timeout=30)
        finally:
            for b in busy:
                b.kill()
                b.wait()
        sys.stderr.write("suspend under load: %d of %d tries left the game stopped\n" % (stuck, tries))
        self.assertEqual(stuck, 0, "tries that left the game stopped after fg")

    def test_modes_back_after_a_stop_that_cannot_be_caught(self):
        with Tmux() as t:
            t.start_shell()
            t.run(PROBE)
            pid = probe_pid(t.wait_text("pid:"))
            self.assert_modes(t, PROGRAM_MODES, "at start")
            os.kill(pid, signal.SIGSTOP)
            t.wait_text("Stopped")
            # What a program run meanwhile may leave: the keypad, the cursor and the screen
            # back in the user's modes.
            t.run(r"printf '\033[?1l\033>\033[?25h\033[?1049l'; fg")
            t.wait_for(lambda ls: ls[0].startswith("probe") and probe_clock(ls) is not None,
                       what="the probe repainted")
            self.assert_modes(t, PROGRAM_MODES, "after SIGCONT")
            t.literal("q")
            t.wait_text("Adios, Amigo!")

    @unittest.skipUnless(os.environ.get("RINGELIX_STRESS"), "a measurement: RINGELIX_STRESS=1")
    def test_a_stop_and_a_continue_from_outside_close_together(self):
        # SIGTSTP and then SIGCONT, 0 to 3 ms apart, as a job control program may send them:
        # the SIGCONT may come before the program stops itself, or while it does. It must run
        # on, which a b typed after each pair shows: the probe rings the bell. Started by a
        # shell without job control, so that the stop stops it and nothing else moves. A
        # SIGCONT that comes within the last system call before the stop is discarded by the
        # kernel unseen, so a few may still be left stopped: not a gate, a count.
        pairs = int(os.environ.get("RINGELIX_STRESS_PAIRS", "1000"))
        stuck = []
        with Tmux() as t:
            t.start_shell()
            output = os.path.join(t.tmpdir, "output")
            t.pipe_output(output)
            t.run("sh -c '%s; echo status=$?'" % PROBE)
            pid = probe_pid(t.wait_text("pid:"))

            def bells(times):
                with open(output, "rb") as f:
                    return f.read().count(b"\a") == times

            for k in range(1, pairs + 1):
                # Mostly within the first 300 us, where the program is on its way to the stop.
                gap = (k * 7919 % 1000) ** 2 / 1e6 * 3e-3
                os.kill(pid, signal.SIGTSTP)
                busy_wait(gap)
                os.kill(pid, signal.SIGCONT)
                t.literal("b")
                if not poll(lambda: bells(k), 5):
                    stuck.append("pair %d, %.3f ms apart: state %s" % (k, gap * 1e3, state(pid)))
                    os.kill(pid, signal.SIGCONT)  # freed, for the next pair
                    self.assertTrue(poll(lambda: bells(k), 5), "freed: %s" % stuck)
            t.literal("q")
            t.wait_text("status=0")
        sys.stderr.write("stop and continue close together: %d of %d pairs left the program "
                         "stopped\n%s\n" % (len(stuck), pairs, "\n".join(stuck)))


def busy_wait(seconds):
    end = time.perf_counter() + seconds
    while time.perf_counter() < end:
        pass


if __name__ == "__main__":
    unittest.main()

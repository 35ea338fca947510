"""Ctrl-Z gives the terminal back as found and stops the program; fg repaints the whole screen,
and the game's clock stood still meanwhile. After fg, and after a stop the program could not
catch (SIGSTOP), every mode it set at start is back: the alternate screen, keypad transmit
mode, the cursor hidden."""

import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import PROBE, Tmux, probe_clock, probe_pid  # noqa: E402

# tmux's flags for the modes the program sets at start, and their values while it runs.
PROGRAM_MODES = {"#{alternate_on}": "1", "#{keypad_flag}": "1", "#{keypad_cursor_flag}": "1",
                 "#{cursor_flag}": "0"}
USER_MODES = {"#{alternate_on}": "0", "#{keypad_flag}": "0", "#{keypad_cursor_flag}": "0",
              "#{cursor_flag}": "1"}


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


if __name__ == "__main__":
    unittest.main()

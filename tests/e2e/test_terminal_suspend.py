"""Ctrl-Z gives the terminal back as found and stops the program; fg repaints the whole screen,
and the game's clock stood still meanwhile."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import PROBE, Tmux, probe_clock  # noqa: E402


class SuspendTest(unittest.TestCase):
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
            self.assertEqual(t.wait_format("#{alternate_on}", "0"), "0")
            self.assertEqual(t.wait_format("#{cursor_flag}", "1"), "1", "cursor shown while stopped")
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
            self.assertEqual(t.wait_format("#{cursor_flag}", "0"), "0", "cursor hidden again")

            t.literal("q")
            t.wait_text("Adios, Amigo!")
            t.run("echo status=$?; stty -g > after; cmp -s before after && echo END-SAME")
            lines = t.wait_for(lambda ls: any(ln.startswith("END-SAME") for ln in ls), what="mode after exit")
            self.assertTrue(any(ln.startswith("status=0") for ln in lines))


if __name__ == "__main__":
    unittest.main()

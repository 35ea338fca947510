"""The terminal's size: a message in a terminal smaller than 80x25 with the game's clock held
until it is large enough, the screen centred in a larger one, and a resize repainting at once;
a terminal of any size the kernel allows, up to 65535x65535, costs no more memory than 80x25."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import PROBE, Tmux, probe_clock  # noqa: E402
from ptylib import GAME, Pty  # noqa: E402

MESSAGE = "needs a terminal of 80x25"


def probe_shown(lines):
    """The probe's screen is up, wherever it stands."""
    stripped = [ln.strip() for ln in lines]
    return any(ln.startswith("glyphs:") for ln in stripped) and probe_clock(stripped) is not None


class SizeTest(unittest.TestCase):
    def test_too_small_holds_the_clock_until_large_enough(self):
        with Tmux(80, 25) as t:
            t.start(PROBE)
            lines = t.wait_for(lambda ls: (probe_clock(ls) or 0) >= 300, what="the clock running")
            clock_before, shrunk_at = probe_clock(lines), time.monotonic()
            t.resize(80, 24)
            lines = t.wait_text(MESSAGE)
            text = " ".join(" ".join(lines).split())
            self.assertIn("80x25", text)
            self.assertIn("this one is 80x24", text)
            self.assertIn("Ctrl-C ends the game.", text, "the message says how to leave")
            self.assertFalse(any("glyphs:" in ln for ln in lines), "the message stands in place of the screen")

            t.literal("q")  # ignored while the game is held: the message stays and it runs on
            t.wait_still(lambda ls: any(MESSAGE in ln for ln in ls), 1.5, what="the message")
            t.resize(80, 25)
            lines = t.wait_for(probe_shown, what="the screen back")
            wall_ms = 1000 * (time.monotonic() - shrunk_at)
            self.assertIn("☻♥█╔═╗║╚╝☺äA", lines[1], "the whole screen is back")
            ran_ms = probe_clock(lines) - clock_before
            # Of the wall time since the shrink, the 1.5 s spent too small did not count.
            self.assertLess(ran_ms, wall_ms - 1200, "clock held while too small")
            t.wait_for(lambda ls: probe_clock(ls) > clock_before + ran_ms, what="the clock running again")
            t.literal("q")
            self.assertEqual(t.wait_exit(), 0)

    def test_starts_with_the_message_when_too_small(self):
        with Tmux(70, 20) as t:
            t.start(PROBE)
            lines = t.wait_text(MESSAGE)
            text = " ".join(" ".join(lines).split())
            self.assertIn("70x20", text)
            self.assertIn("Ctrl-C ends the game.", text)
            t.resize(80, 25)
            t.wait_for(probe_shown, what="the screen after growing")
            t.literal("q")
            self.assertEqual(t.wait_exit(), 0)

    def test_centred_in_a_larger_terminal(self):
        with Tmux(100, 31) as t:
            t.start(PROBE)
            lines = t.wait_for(probe_shown, what="the probe")
            top, left = (31 - 25) // 2, (100 - 80) // 2
            for y in range(top):
                self.assertEqual(lines[y].strip(), "", "row %d above the screen is blank" % y)
            self.assertEqual(lines[top][left:left + 5], "probe")
            self.assertEqual(lines[top + 1][left:left + 21], "glyphs:  ☻♥█╔═╗║╚╝☺äA")
            self.assertEqual(lines[top + 23][left:left + 6], "bottom")
            for y, ln in enumerate(lines):
                self.assertEqual(ln[:left].strip(), "", "left margin of row %d" % y)
                self.assertEqual(ln[left + 80:].strip(), "", "right margin of row %d" % y)
            for y in range(top + 25, 31):
                self.assertEqual(lines[y].strip(), "", "row %d below the screen is blank" % y)
            t.literal("q")
            self.assertEqual(t.wait_exit(), 0)

    def test_resize_repaints_at_once(self):
        with Tmux(80, 25) as t:
            t.start(PROBE)
            t.wait_for(probe_shown, what="the probe")
            t.resize(120, 35)
            lines = t.wait_for(lambda ls: ls[5][20:25] == "probe", timeout=2, what="the screen moved to the centre")
            self.assertEqual(lines[6][20:41], "glyphs:  ☻♥█╔═╗║╚╝☺äA")
            self.assertEqual(lines[0].strip(), "", "nothing left where the screen stood")
            t.resize(80, 25)
            t.wait_for(lambda ls: ls[0][:5] == "probe", timeout=2, what="the screen back at the top left")
            t.literal("q")
            self.assertEqual(t.wait_exit(), 0)


def menu_then_leave(p, test):
    """Waits for the menu, notes the peak memory, leaves with Escape; returns the peak in kB."""
    p.wait_output(b"Geschwindigkeit")
    peak = p.high_water_kb()
    p.send(b"\x1b")
    test.assertEqual(p.wait_exit(), 0)
    return peak


class HugeTerminalTest(unittest.TestCase):
    def test_memory_does_not_grow_with_the_size(self):
        with Pty([GAME], rows=25, cols=80) as p:
            base = menu_then_leave(p, self)
        for rows, cols in ((1000, 1000), (5000, 5000), (32768, 32768), (65535, 65535)):
            with self.subTest("%dx%d" % (cols, rows)), Pty([GAME], rows=rows, cols=cols) as p:
                peak = menu_then_leave(p, self)
                sys.stderr.write("peak memory at %dx%d: %d kB (80x25: %d kB)\n" % (cols, rows, peak, base))
                self.assertLess(peak, base + 1024)
                # Centred: the menu's top row is written where the middle of the terminal is.
                self.assertIn(b"\x1b[%d;" % ((rows - 25) // 2 + 1), p.output)

    def test_growing_huge_while_running(self):
        with Pty([GAME], rows=25, cols=80) as p:
            p.wait_output(b"Geschwindigkeit")
            self.assertIn(b"Geschwindigkeit", p.resize_and_wait(40000, 40000, b"\x1b[19988;"))
            p.send(b"\x1b")
            self.assertEqual(p.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()

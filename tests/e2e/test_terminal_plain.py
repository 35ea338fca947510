"""Plain terminals: outside a UTF-8 locale the glyphs fall back to line drawing and ASCII and
only ASCII is sent; with 8 colours the bright ones are bold; with none the game stays playable."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import GAME, PROBE, Tmux, cells_with_colours, probe_keys, read_when_ends_with  # noqa: E402
from ptylib import PROBE as PTY_PROBE, Pty  # noqa: E402


class PlainTerminalTest(unittest.TestCase):
    def test_line_drawing_set_named_before_shift_out(self):
        # Where shift-out (^N) switches line drawing in, the set must first be named for it
        # (enacs), or the frame shows as letters.
        for term, enacs in (("vt100", b"\x1b(B\x1b)0"), ("linux", b"\x1b)0"), ("screen", b"\x1b(B\x1b)0")):
            with self.subTest(term), Pty([PTY_PROBE], term=term, env={"LANG": "C"}) as p:
                p.wait_output(b"pid:")
                self.assertIn(b"\x0e", p.output)
                self.assertIn(enacs, p.output[:p.output.index(b"\x0e")])
                p.send(b"q")
                self.assertEqual(os.WEXITSTATUS(p.wait_exit()), 0)

    def test_no_utf8_locale_falls_back_to_line_drawing_and_ascii(self):
        with Tmux() as t:
            raw = os.path.join(t.tmpdir, "raw")
            # The mark after the probe shows when the recording has all of its output.
            t.start("%s; LANG=C LC_ALL=C %s; s=$?; printf END; (exit $s)" % (t.gate(), PROBE))
            t.pipe_output(raw)
            t.open_gate()
            lines = t.wait_text("pid:")
            # Head and heart as @ and *, the wall block a reversed blank, the double frame as the
            # terminal's single lines (tmux shows those by their letters), the umlaut without dots.
            self.assertIn(lines[1][:21], ("glyphs:  @* lqkxmj@aA", "glyphs:  @* ┌─┐│└┘@aA"))
            t.send("Up")
            t.wait_for(lambda ls: probe_keys(ls) == [0, 72], what="a cursor key")
            t.literal("q")
            self.assertEqual(t.wait_exit(), 0)
            data = read_when_ends_with(raw, b"END")
            self.assertTrue(data.endswith(b"END"), "the whole output recorded")
            self.assertEqual([b for b in data if b >= 0x80], [], "only ASCII reaches the terminal")

    def test_eight_colours_make_the_bright_ones_bold(self):
        with Tmux(term="xterm") as t:
            t.start(PROBE)
            t.wait_text("pid:")
            rows = t.screen_ansi()
            glyphs = cells_with_colours(rows[1])
            self.assertEqual(glyphs[9][:2], ("☻", 3))  # yellow: bold brown
            self.assertTrue(glyphs[9][3])
            self.assertEqual(glyphs[10][:2], ("♥", 1))  # red stays plain red
            self.assertFalse(glyphs[10][3])
            fg = cells_with_colours(rows[2])
            for c in range(16):
                ch, colour, _, bold = fg[9 + c]
                self.assertEqual(ch, "X")
                self.assertEqual(bold, c >= 8, "colour %d" % c)
                self.assertEqual(colour, [0, 4, 2, 6, 1, 5, 3, 7][c % 8], "colour %d" % c)
            t.literal("q")
            self.assertEqual(t.wait_exit(), 0)

    def test_no_colours_still_playable(self):
        with Tmux(term="vt100") as t:
            t.start(GAME)
            t.wait_text("Ringelix V2.5")
            t.literal("1")
            lines = t.wait_text("Punkte")
            self.assertEqual(lines[0], "█" * 80, "the frame")
            self.assertIn("☻", lines[1], "the head")
            for row in t.screen_ansi():
                for ch, fg, bg, _ in cells_with_colours(row):
                    self.assertEqual((fg, bg), (None, None), "no colour on a terminal without any")
            t.send("Down")
            t.wait_for(lambda ls: "☻" in ls[2], what="the head one row down")
            t.send("Escape")
            t.wait_text("Geschwindigkeit")
            t.send("Escape")
            self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()

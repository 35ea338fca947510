"""The terminal host from the outside: the probe draws glyphs in colours and shows the codes
of the keys it reads; tmux types the keys and reads the screen back with its colours."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import PROBE, Tmux, cells_with_colours, probe_keys  # noqa: E402

# The text palette's order against the terminal's (ISO 6429): blue is 1 there and 4 here.
PALETTE_TO_TERMINAL = [0, 4, 2, 6, 1, 5, 3, 7]


def terminal_fg(palette):
    return PALETTE_TO_TERMINAL[palette] if palette < 8 else 8 + PALETTE_TO_TERMINAL[palette - 8]


# Row 2 of the probe: (column, glyph, foreground, background) in the text palette.
SAMPLES = [
    (10, "☻", 14, 0), (11, "♥", 4, 0), (12, "█", 1, 0), (13, "╔", 10, 0), (14, "═", 10, 0),
    (15, "╗", 10, 0), (16, "║", 11, 1), (17, "╚", 12, 6), (18, "╝", 13, 7), (19, "☺", 9, 2),
    (20, "ä", 7, 0), (21, "A", 8, 0),
]


def same_colour(seen, expected, default):
    # Light grey on black is the terminal's start pair: tmux may report it as the default.
    return seen == expected or (seen is None and expected == default)


class ProbeTest(unittest.TestCase):
    def test_glyphs_colours_keys_and_terminal_mode(self):
        with Tmux() as t:
            t.start(t.stty_around(PROBE), linger=10)
            t.wait_text("pid:")
            self.assertEqual(t.pane_format("#{cursor_flag}"), "0", "cursor hidden while running")

            cells = cells_with_colours(t.screen_ansi()[1])
            for col, glyph, fg, bg in SAMPLES:
                ch, seen_fg, seen_bg, _ = cells[col - 1]
                self.assertEqual(ch, glyph, "column %d" % col)
                self.assertTrue(same_colour(seen_fg, terminal_fg(fg), 7), (col, seen_fg, fg))
                self.assertTrue(same_colour(seen_bg, PALETTE_TO_TERMINAL[bg], 0), (col, seen_bg, bg))
            fg_row = cells_with_colours(t.screen_ansi()[2])
            for c in range(16):
                self.assertEqual(fg_row[9 + c][0], "X")
                self.assertTrue(same_colour(fg_row[9 + c][1], terminal_fg(c), 7), (c, fg_row[9 + c]))

            t.send("Up", "Down", "Left", "Right")
            t.wait_for(lambda ls: probe_keys(ls) == [0, 72, 0, 80, 0, 75, 0, 77], what="cursor keys")
            # A lone Escape: the next key only once it has been told from a sequence.
            t.send("Escape")
            t.wait_for(lambda ls: probe_keys(ls)[-1:] == [27], what="Escape")
            t.literal("aZ")
            t.send("F1")
            t.literal("ä")
            expected = [0, 72, 0, 80, 0, 75, 0, 77, 27, 97, 90, 0, 59, 132]
            t.wait_for(lambda ls: probe_keys(ls) == expected, what="keys %s" % expected)
            # The keypad in application mode, whose sequences tmux-256color does not describe.
            t.send("KP1", "KP5", "KPEnter", "KP+", "KP-")
            expected += [49, 53, 13, 43, 45]
            t.wait_for(lambda ls: probe_keys(ls) == expected, what="keypad keys %s" % expected)
            # Alt and Up as rxvt sends it (not Escape, then Up), the Linux console's F1, and a
            # mouse report in the 1005 form, whose digit must not read as a key.
            t.literal("\x1b\x1b[A\x1b[[A\x1b[M\xe8" "5!")
            t.literal("z")
            expected += [0, 152, 0, 59, 122]
            t.wait_for(lambda ls: probe_keys(ls) == expected, what="keys %s" % expected)

            t.literal("q")
            self.assertEqual(t.wait_exit(), 0)
            self.assertEqual(t.wait_format("#{cursor_flag}", "1"), "1", "cursor shown again")
            before, after = t.stty_before_after()
            self.assertEqual(after, before, "stty -g after the probe equals before")


if __name__ == "__main__":
    unittest.main()

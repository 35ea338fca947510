"""The whole game in a real terminal: the menu, level 1 at speed 1, the key l through all ten
levels, the level box with 11, the victory screen, the game-over box, the menu again, and
the farewell after Escape."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import tmuxlib  # noqa: E402

WALL, HEART, HEAD = "\u2588", "\u2665", "\u263b"
# The text palette on the terminal's colour numbers (tmux counts bright ones as 8..15).
TERMINAL_COLOUR = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]

def fixture_lines(name):
    with open(os.path.join(tmuxlib.SOURCE, "tests", "fixtures", name), encoding="utf-8") as f:
        return f.read().split("\n")[:25]


MENU = fixture_lines("menu.txt")  # the first menu, as the headless tests expect it too


def fixture_map(level):
    path = os.path.join(tmuxlib.SOURCE, "tests", "fixtures", "levels", "level%02d.txt" % level)
    with open(path) as f:
        return [line.rstrip("\n") for line in f][:24]


def map_differences(lines, level):
    """Cells where the screen's walls and heart differ from the level's map. The snake and
    the goody may stand on any empty cell."""
    diffs = []
    for y, row in enumerate(fixture_map(level)):
        for x, want in enumerate(row):
            got = lines[y][x]
            if want == "#" and got != WALL or want == "H" and got != HEART:
                diffs.append((x + 1, y + 1, want, got))
            if want == "." and got in (WALL, HEART):
                diffs.append((x + 1, y + 1, want, got))
    return diffs


def box_row(lines, y):
    return lines[y - 1][26:52]


class GameInTmux(unittest.TestCase):
    def setUp(self):
        self.t = tmuxlib.Tmux()
        self.t.start(tmuxlib.GAME)

    def tearDown(self):
        self.t.kill()

    def wait_map(self, level):
        return self.t.wait_for(lambda ls: not map_differences(ls, level), 10,
                               "the map of level %d" % level)

    def wait_box(self, row12):
        return self.t.wait_for(lambda ls: box_row(ls, 12) == row12, 10, repr(row12))

    def cell(self, x, y):
        return tmuxlib.cells_with_colours(self.t.screen_ansi()[y - 1])[x - 1]

    def test_whole_game(self):
        t = self.t
        # The menu as drawn.
        lines = t.wait_for(lambda ls: ls[23].startswith("    Beenden mit Escape"), 10, "the menu")
        for y, want in enumerate(MENU, start=1):
            self.assertEqual(lines[y - 1], want.ljust(80), "menu row %d" % y)
        self.assertEqual(self.cell(1, 1)[1], TERMINAL_COLOUR[15])
        self.assertEqual(self.cell(46, 20)[:2], (HEAD, TERMINAL_COLOUR[14]))

        # Speed 1: level 1 with the first goody at (27, 5) and the status line.
        t.literal("1")
        lines = self.wait_map(1)
        lines = t.wait_for(lambda ls: ls[24].startswith("Punkte"), 10, "the status line")
        self.assertEqual(lines[4][26], "1")
        self.assertEqual(lines[24].rstrip(),
                         "Punkte      0   Laenge 0   Goodies   0   Leben 3   Level 1")
        self.assertEqual(self.cell(1, 1)[1], TERMINAL_COLOUR[1], "walls are blue")
        self.assertEqual(self.cell(41, 13)[:2], (HEART, TERMINAL_COLOUR[4]))

        # The key l through all ten levels, each map as it should be.
        for level in range(2, 12):
            t.literal("l")
            lines = self.wait_box("\u2551        Level %2d        \u2551" % level)
            self.assertEqual(box_row(lines, 14), "\u2551     Taste druecken     \u2551")
            self.assertEqual(box_row(lines, 10), "\u2554" + "\u2550" * 24 + "\u2557")
            self.assertEqual(box_row(lines, 16), "\u255a" + "\u2550" * 24 + "\u255d")
            box = self.cell(30, 12)
            self.assertEqual((box[1], box[2]), (TERMINAL_COLOUR[15], TERMINAL_COLOUR[1]))
            t.literal(" ")
            if level <= 10:
                self.wait_map(level)

        # The victory screen, then the game-over box over it.
        lines = t.wait_text("Toll! Gewonnen!")
        self.assertEqual(lines[2].rstrip(), "   Toll! Gewonnen!")
        self.assertEqual(lines[4].rstrip(), " " * 21 + "0 Punkte!")
        t.literal(" ")
        lines = self.wait_box("\u2551       GAME OVER!       \u2551")
        self.assertEqual(box_row(lines, 14), "\u2551 Nochmal spielen? (J/N) \u2551")
        self.assertEqual(lines[2].rstrip(), "   Toll! Gewonnen!")

        # n: the menu again; Escape: the farewell and exit status 0.
        t.literal("n")
        lines = t.wait_for(lambda ls: ls[23].startswith("    Beenden mit Escape"), 10, "the menu")
        self.assertEqual(lines[0].rstrip(), "Ringelix V2.5")
        t.send("Escape")
        self.assertEqual(t.wait_exit(10), 0)
        t.wait_text("Adios, Amigo!")
        # From the top of the pane's history: tmux's note on the ended program may scroll the
        # screen by a row.
        everything = t.tmux("capture-pane", "-t", "0", "-p", "-S", "-")
        rows = [row.rstrip() for row in everything.split("\n")]
        self.assertEqual(rows[:4], ["", "Ringelix beendet", "", "    Adios, Amigo!"])

if __name__ == "__main__":
    unittest.main()

"""The farewell: written after the terminal is given back, so it stays on the user's screen with
the shell's prompt on a line of its own; redirected, exactly its bytes and nothing else; a
write error on standard output reported in one line, with status 1."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import GAME, Tmux  # noqa: E402

FAREWELL = b"\nRingelix beendet\n\n    Adios, Amigo!"


def after_command(lines):
    """The five rows after the command line that started the game."""
    lines = [ln.rstrip() for ln in lines]
    # The command line may wrap where the build's path is long; it ends in the game's name.
    start = next((i for i, ln in enumerate(lines) if ln.endswith("ringelix")), None)
    return [] if start is None else lines[start + 1:start + 6]


def leave_redirected(redirection, name):
    """Starts the game with its output redirected, leaves it from the menu; returns its status
    and the bytes of the file name in the test's directory."""
    with Tmux() as t:
        t.start("%s %s" % (GAME, redirection))
        t.wait_text("Ringelix V2.5")
        t.send("Escape")
        status = t.wait_exit()
        with open(os.path.join(t.tmpdir, name), "rb") as f:
            return status, f.read()


class FarewellTest(unittest.TestCase):
    def test_on_the_terminal(self):
        with Tmux() as t:
            t.start_shell()
            t.run(GAME)
            t.wait_text("Ringelix V2.5")
            t.send("Escape")
            lines = t.wait_for(lambda ls: after_command(ls)[-1:] == ["rx$"], what="the prompt after the farewell")
            self.assertEqual(after_command(lines), ["", "Ringelix beendet", "", "    Adios, Amigo!", "rx$"])
            self.assertFalse(any("Geschwindigkeit" in ln for ln in lines), "the game's screen is gone")

    def test_redirected_to_a_file(self):
        status, written = leave_redirected("> farewell.txt", "farewell.txt")
        self.assertEqual(status, 0)
        self.assertEqual(written, FAREWELL)

    def test_write_error(self):
        status, err = leave_redirected("> /dev/full 2> err", "err")
        self.assertEqual(status, 1)
        lines = err.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("write error", lines[0])


if __name__ == "__main__":
    unittest.main()

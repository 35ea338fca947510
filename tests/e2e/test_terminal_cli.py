"""The command line: --help and --version answer as GNU programs do without touching the
terminal, a write error on standard output included; other arguments are ignored; cmake
--install puts the game and its man page in place."""

import errno
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import BUILD, GAME  # noqa: E402


def run_without_terminal(*args):
    # No controlling terminal and no input: a program that reached for the terminal would fail.
    return subprocess.run([GAME, *args], stdin=subprocess.DEVNULL, capture_output=True,
                          start_new_session=True, timeout=10)


class CommandLineTest(unittest.TestCase):
    def test_help(self):
        r = run_without_terminal("--help")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr, b"")
        text = r.stdout.decode()
        self.assertTrue(text.startswith("Usage: ringelix [OPTION]\n"))
        for needed in ("--version", "cursor keys", "Escape", "1 500", "8 50", "80 columns and 25 rows",
                       "TERM", "LANG", "RINGELIX_AUDIO"):
            self.assertIn(needed, text)

    def test_version(self):
        r = run_without_terminal("--version")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr, b"")
        self.assertRegex(r.stdout.decode().splitlines()[0], r"^ringelix \d+\.\d+\.\d+$")

    def test_write_error_on_standard_output(self):
        for option in ("--help", "--version"):
            with self.subTest(option), open("/dev/full", "wb") as full:
                r = subprocess.run([GAME, option], stdin=subprocess.DEVNULL, stdout=full,
                                   stderr=subprocess.PIPE, start_new_session=True, timeout=10)
                self.assertEqual(r.returncode, 1)
                lines = r.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("write error", lines[0])
                self.assertIn(os.strerror(errno.ENOSPC), lines[0])

    def test_other_arguments_are_ignored(self):
        # The game starts as without them, and so finds no terminal here.
        r = run_without_terminal("--no-such-option", "extra")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, b"")
        self.assertIn(b"/dev/tty", r.stderr)
        self.assertNotIn(b"no-such-option", r.stderr)

    def test_install(self):
        prefix = tempfile.mkdtemp(prefix="rx-install-")
        try:
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True,
                           capture_output=True, timeout=60)
            game = os.path.join(prefix, "bin", "ringelix")
            self.assertTrue(os.access(game, os.X_OK))
            with open(os.path.join(prefix, "share", "man", "man6", "ringelix.6")) as f:
                page = f.read()
            for section in (".TH RINGELIX 6", ".SH KEYS", ".SH SPEEDS", ".SH LEVELS", ".SH SCORING",
                            ".SH ENVIRONMENT", ".SH EXIT STATUS"):
                self.assertIn(section, page)
            r = subprocess.run([game, "--version"], capture_output=True, timeout=10)
            self.assertEqual(r.returncode, 0)
        finally:
            shutil.rmtree(prefix)


if __name__ == "__main__":
    unittest.main()

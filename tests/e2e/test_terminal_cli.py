"""The command line: -h or --help and --version answer as GNU programs do without touching the
terminal, a write error on standard output included; any other argument is named on
standard error and ends the program with status 2, before the terminal is touched; cmake
--install puts the game and its man page in place."""

import errno
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import BUILD, GAME, SOURCE  # noqa: E402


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
        self.assertTrue(text.startswith("Usage: ringelix [OPTION]...\n"))
        for needed in ("--version", "cursor keys", "Escape", "1 500", "8 50", "80 columns and 25 rows",
                       "TERM", "LANG", "RINGELIX_AUDIO"):
            self.assertIn(needed, text)
        # Read in the 80 columns the game itself needs: a line of 80 or more wraps there.
        wide = [line for line in text.splitlines() if len(line) >= 80]
        self.assertEqual(wide, [], "lines that wrap at 80 columns")

    def test_exit_statuses_name_the_scores_one(self):
        # --scores ends with 1 when it finds no table to read; the help's and the man page's
        # lists of exit statuses say so, as they say every other 1.
        home = tempfile.mkdtemp(prefix="rx-scores-")
        try:
            os.makedirs(os.path.join(home, "ringelix", "scores"))  # a directory in its place
            r = subprocess.run([GAME, "--scores"], capture_output=True, timeout=10,
                               env=dict(os.environ, XDG_STATE_HOME=home))
            self.assertEqual(r.returncode, 1, r.stdout)
        finally:
            shutil.rmtree(home)
        help_text = run_without_terminal("--help").stdout.decode()
        statuses = help_text[help_text.index("Exit status:"):]
        self.assertRegex(statuses.replace("\n", " "), r" 1 when [^;]*--scores")
        env = {**os.environ, "MANWIDTH": "80", "MANPAGER": "cat", "PAGER": "cat"}
        page = subprocess.run(["man", "-l", os.path.join(SOURCE, "doc", "ringelix.6")], env=env,
                              capture_output=True, timeout=30).stdout.decode()
        section = page[page.index("\nEXIT STATUS"):page.index("\nSEE ALSO")]
        one = " ".join(section[section.index("\n       1  "):section.index("\n       2  ")].split())
        self.assertIn("--scores", one)

    def test_version(self):
        r = run_without_terminal("--version")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr, b"")
        lines = r.stdout.decode().splitlines()
        self.assertRegex(lines[0], r"^ringelix \d+\.\d+\.\d+$")
        self.assertIn("GPL-3.0-or-later", lines[1])
        # The licence it names is the one the source carries.
        with open(os.path.join(SOURCE, "LICENSE")) as f:
            licence = f.read()
        self.assertIn("GNU GENERAL PUBLIC LICENSE\n                       Version 3, 29 June 2007", licence)

    def test_man_page_lists_the_speeds_in_one_block(self):
        # The table of speeds is eight lines in a row at any width: a table kept together
        # once broke after its second row at 80 columns.
        page = os.path.join(SOURCE, "doc", "ringelix.6")
        for width in (60, 80, 100, 132):
            env = {**os.environ, "MANWIDTH": str(width), "MANPAGER": "cat", "PAGER": "cat"}
            r = subprocess.run(["man", "-l", page], env=env, capture_output=True, timeout=30)
            self.assertEqual(r.returncode, 0, r.stderr)
            lines = r.stdout.decode().splitlines()
            first = next(k for k, line in enumerate(lines) if re.match(r"\s+1\s+500 ms", line))
            numbers = [line.split()[0] if line.strip() else "" for line in lines[first:first + 8]]
            self.assertEqual(numbers, list("12345678"), f"at {width} columns")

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

    def test_h_is_help(self):
        self.assertEqual(run_without_terminal("-h").stdout, run_without_terminal("--help").stdout)

    def test_other_arguments_are_refused(self):
        # Without a terminal here: status 2, not the 1 of a program that looked for one.
        for args, named in [(["--bogus"], "--bogus"), (["extra"], "extra"), (["-x"], "-x"),
                            (["--help", "--bogus"], "--bogus"), (["-hx"], "-hx"),
                            (["--a\x1b]2;owned\x07"], "--a\\e]2;owned\\a")]:
            with self.subTest(args):
                r = run_without_terminal(*args)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stdout, b"")
                self.assertEqual(r.stderr.decode().splitlines(),
                                 ["ringelix: unrecognized option '%s'" % named,
                                  "Try 'ringelix --help' for more information."])

    def test_a_refused_argument_keeps_its_letters_in_a_utf8_locale(self):
        # Only control characters are made visible: a German user's umlauts stay letters.
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        r = subprocess.run([GAME, "--gr\u00f6\u00dfe\x1b[2J"], stdin=subprocess.DEVNULL,
                           capture_output=True, start_new_session=True, timeout=10, env=env)
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stderr.decode().splitlines()[0],
                         "ringelix: unrecognized option '--gr\u00f6\u00dfe\\e[2J'")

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

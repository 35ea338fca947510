"""The desktop entry's command as a desktop runs it: Terminal=true, so in a terminal window of
its own, here xterm at its default size (80x24) on a virtual X server. The game must come up
in its menu at 80x25, and after Escape its farewell must stay until a key closes the window.

What the user sees is read from outside: the size xterm gives its pty (TIOCGWINSZ), and the
bytes xterm shows, from its own log of them; keys are typed through the X server. On a pty
of the test's own: a window the game's terminal does not own keeps its size, and the wait
for the last key gives the terminal's mode back, however it ends."""

import fcntl
import os
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from ptylib import STATE_HOME, Pty, poll  # noqa: E402
from test_scores import lose_a_game_at_speed_8, menu_shown  # noqa: E402
from tmuxlib import GAME, SOURCE, Tmux  # noqa: E402

ENTRY = os.path.join(SOURCE, "data", "ringelix.desktop.in")
MENU = b"Beenden mit Escape"
TOO_SMALL = b"needs a terminal of 80x25"
FAREWELL = b"Adios, Amigo!"
CLOSE_LINE = b"Taste druecken, um das Fenster zu schliessen."
# A window that closes without its key does so within a few milliseconds; this is how long
# it must stay open at least, once the line is there.
STAYS_OPEN = 0.5


def entry_fields():
    with open(ENTRY, encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


def desktop_command():
    """The Exec line's words, the game's installed path put where the build has it."""
    words = shlex.split(entry_fields()["Exec"])
    assert words[0] == "@RINGELIX_EXEC@", words
    return [GAME] + words[1:]


def children(pid):
    found = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open("/proc/%s/stat" % name) as f:
                    stat = f.read()
            except OSError:
                continue
            if int(stat.rsplit(")", 1)[1].split()[1]) == pid:
                found.append(int(name))
    return found


def pty_size(pid):
    """(rows, columns) of the pty on the process's standard input."""
    fd = os.open("/proc/%d/fd/0" % pid, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        rows, cols, _, _ = struct.unpack("HHHH", fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 8))
        return rows, cols
    finally:
        os.close(fd)


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class XServer:
    """A virtual X server on a display number of its own."""

    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as f:
            while not number.endswith(b"\n"):
                byte = f.read(1)
                if not byte:
                    raise RuntimeError("Xvfb ended before it named its display")
                number += byte
        self.display = ":" + number.decode().strip()

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


def window_size(display, window):
    info = subprocess.run(["xwininfo", "-id", str(window)], env={"DISPLAY": display},
                          capture_output=True, text=True, check=True, timeout=10).stdout
    fields = dict(line.strip().split(": ", 1) for line in info.splitlines() if ": " in line)
    return int(fields["Width"]), int(fields["Height"])


class DesktopEntryTest(unittest.TestCase):
    def setUp(self):
        for tool in ("Xvfb", "xterm", "xdotool"):
            self.assertTrue(shutil.which(tool), "%s is needed: apt-get install xvfb xterm xdotool"
                            % tool)
        self.tmp = tempfile.mkdtemp(prefix="rx-desktop-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.x = XServer()
        self.addCleanup(self.x.close)
        self.log = os.path.join(self.tmp, "xterm.log")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.tmp,
                    "DISPLAY": self.x.display, "LANG": "C.UTF-8", "RINGELIX_AUDIO": "none",
                    "XDG_STATE_HOME": STATE_HOME}

    def shown(self):
        try:
            with open(self.log, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def wait_shown(self, condition, what, timeout=20.0):
        if not poll(lambda: condition(self.shown()), timeout):
            self.fail("timed out waiting for %s; xterm showed the bytes:\n%r"
                      % (what, self.shown()[-2000:]))

    def key(self, window, name):
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window), "key", name],
                       env=self.env, check=True, timeout=10)

    def test_comes_up_at_80x25_and_keeps_its_last_words_until_a_key(self):
        self.assertEqual(entry_fields()["Terminal"], "true")
        # As a desktop runs an entry with Terminal=true in xterm; -l keeps what it shows.
        xterm = subprocess.Popen(["xterm", "-l", "-lf", self.log, "-e", *desktop_command()],
                                 env=self.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: xterm.poll() is None and (xterm.kill(), xterm.wait()))

        games = []
        self.assertTrue(poll(lambda: games.extend(children(xterm.pid)) or games, 20),
                        "xterm started nothing")
        game = games[0]
        self.assertEqual(os.readlink("/proc/%d/exe" % game), os.path.realpath(GAME))
        with open("/proc/%d/environ" % game, "rb") as f:
            env = dict(v.split(b"=", 1) for v in f.read().split(b"\0") if b"=" in v)
        window = int(env[b"WINDOWID"])

        # The menu, on a screen of 80x25, after any word about the size.
        self.wait_shown(lambda b: b.rfind(MENU) > b.rfind(TOO_SMALL), "the menu")
        self.assertEqual(pty_size(game), (25, 80))

        self.key(window, "Escape")
        self.wait_shown(lambda b: CLOSE_LINE in b, "the line about closing the window")
        after_game = self.shown().rsplit(b"\x1b[?1049l", 1)[-1]  # the normal screen's text
        self.assertIn(FAREWELL, after_game)
        self.assertLess(after_game.find(FAREWELL), after_game.find(CLOSE_LINE))
        end = time.monotonic() + STAYS_OPEN
        while time.monotonic() < end:
            self.assertTrue(alive(game) and xterm.poll() is None, "the window closed by itself")
            time.sleep(0.02)

        self.key(window, "space")
        self.assertTrue(poll(lambda: xterm.poll() is not None, 20), "a key left the window open")
        self.assertFalse(alive(game))

    def test_a_window_named_by_another_terminal_is_left_alone(self):
        # The game in a pty of its own (as in tmux) under an xterm whose WINDOWID it inherits:
        # that window is not the game's terminal, and keeps its size.
        id_file = os.path.join(self.tmp, "windowid")
        xterm = subprocess.Popen(
            ["xterm", "-e", "sh", "-c", 'echo "$WINDOWID" >%s.new && mv %s.new %s && exec sleep 60'
             % (id_file, id_file, id_file)], env=self.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (xterm.kill(), xterm.wait()))
        self.assertTrue(poll(lambda: os.path.exists(id_file), 20), "xterm started nothing")
        with open(id_file) as f:
            window = int(f.read())
        size = window_size(self.x.display, window)
        with Pty([GAME, "--window"], rows=24, cols=80,
                 env={"DISPLAY": self.x.display, "WINDOWID": str(window)}) as p:
            p.wait_output(TOO_SMALL)
            self.assertIn(b"\x1b[8;25;80t", p.output)  # asked, of the terminal it runs in
            self.assertEqual(window_size(self.x.display, window), size)


class LastWordsTest(unittest.TestCase):
    """The wait for the key that closes the window, on a pty: the terminal's mode as it was
    found, whether a key ends the wait or a signal does."""

    def run_to_the_last_line(self, p):
        p.resize_and_wait(25, 80, MENU)
        p.send(b"\x1b")
        p.wait_output(CLOSE_LINE)
        self.assertLess(p.output.rfind(FAREWELL), p.output.rfind(CLOSE_LINE))

    def test_a_key_ends_it(self):
        with Pty([GAME, "--window"], rows=24, cols=80) as p:
            self.run_to_the_last_line(p)
            self.assertIsNone(p.wait_exit(STAYS_OPEN), "ended without its key")
            p.send(b"x")
            status = p.wait_exit()
            self.assertEqual(status, 0)
            self.assertEqual(p.mode(), p.start_mode)

    def test_what_is_said_after_the_farewell_stays_above_it(self):
        # A game's end that says why its score could not be kept, on standard error.
        with Tmux() as t:
            t.start("env -u HOME -u XDG_STATE_HOME %s --window" % GAME)
            lose_a_game_at_speed_8(t, self)
            t.literal("n")
            t.wait_for(menu_shown, 10, "the menu")
            t.send("Escape")
            close_line = CLOSE_LINE.decode()

            def shown(lines):
                return close_line in [row.rstrip() for row in lines]

            rows = [row.rstrip() for row in t.wait_for(shown, 10, "the line about the key")]
            last = rows.index(close_line)
            self.assertEqual(rows[last - 6:last + 1],
                             ["", "Ringelix beendet", "", "    Adios, Amigo!",
                              "ringelix: the score could not be kept: HOME is not set", "",
                              close_line])
            t.wait_still(shown, STAYS_OPEN, "the last words")
            t.literal("x")
            self.assertEqual(t.wait_exit(), 0)

    def test_a_signal_ends_it_by_that_signal(self):
        for signo in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal.Signals(signo).name), \
                    Pty([GAME, "--window"], rows=24, cols=80) as p:
                self.run_to_the_last_line(p)
                os.kill(p.pid, signo)
                status = p.wait_exit()
                self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == signo, status)
                self.assertEqual(p.mode(), p.start_mode)


if __name__ == "__main__":
    unittest.main()

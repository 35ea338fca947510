"""Run a program in a real terminal emulator (tmux) and read its screen back.

Each Tmux object owns a private tmux server (its own socket), so tests never touch a
user's tmux and can run side by side.
"""

import contextlib
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import termios
import time

BUILD = os.environ.get("RINGELIX_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
SOURCE = os.environ.get("RINGELIX_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
GAME = os.path.join(BUILD, "ringelix")


def build_path(*parts):
    return os.path.join(BUILD, *parts)


class Tmux:
    def __init__(self, width=80, height=25, term=None, env=None):
        self.width = width
        self.height = height
        self.term = term
        self.env = dict(env or {})
        # A test that sets up no audio device of its own plays silent, even on a machine
        # with a sound card.
        if "ALSA_CONFIG_PATH" not in self.env:
            self.env.setdefault("RINGELIX_AUDIO", "none")
        self.tmpdir = tempfile.mkdtemp(prefix="rx-e2e-")
        # The best scores of a test's games go to its own directory, never to the user's.
        self.env.setdefault("XDG_STATE_HOME", os.path.join(self.tmpdir, "state"))
        self.socket = os.path.join(self.tmpdir, "tmux.sock")
        # Read when the server starts, before the first pane runs: a program that ends at
        # once still leaves its pane (and its screen) behind.
        self.conf = os.path.join(self.tmpdir, "tmux.conf")
        with open(self.conf, "w") as f:
            f.write("set-option -g remain-on-exit on\nset-option -g status off\n")
        self.started = False

    # -- plumbing ---------------------------------------------------------------------
    def tmux(self, *args, check=True):
        env = dict(os.environ)
        env.setdefault("LANG", "C.UTF-8")
        env.pop("TMUX", None)
        r = subprocess.run(["tmux", "-u", "-S", self.socket, "-f", self.conf, *args],
                           env=env, capture_output=True, text=True)
        if check and r.returncode != 0:
            raise RuntimeError("tmux %s failed: %s" % (" ".join(args), r.stderr.strip()))
        return r.stdout

    def start(self, command, cwd=None, linger=0):
        """Start `command` (a shell command line) in a fresh window of width x height.

        The command runs under sh; its exit status is written to status_file so that tests
        can read it after the program ends (the pane stays open: remain-on-exit). With
        linger, the shell stays that many seconds after it, so that the pane's state (the
        cursor, the alternate screen) can still be read from a live pane.
        """
        self.status_file = os.path.join(self.tmpdir, "status")
        envs = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in self.env.items())
        if self.term:
            envs = "TERM=%s %s" % (shlex.quote(self.term), envs)
        line = "%s %s; echo $? > %s" % (envs, command, shlex.quote(self.status_file))
        if linger:
            line += "; sleep %s" % linger
        self.tmux("new-session", "-d", "-x", str(self.width), "-y", str(self.height),
                  "-c", cwd or self.tmpdir, "sh", "-c", line)
        self.started = True

    def start_shell(self, prompt="rx$ ", cwd=None):
        """Start an interactive shell with job control (Ctrl-Z, fg) and wait for its prompt.

        Type command lines with run(); the prompt is `prompt`, the shell reads no rc files.
        """
        self.prompt = prompt
        env = ["env", "PS1=" + prompt, "HISTFILE=/dev/null"]
        env += ["%s=%s" % (k, v) for k, v in self.env.items()]
        if self.term:
            env.append("TERM=" + self.term)
        self.tmux("new-session", "-d", "-x", str(self.width), "-y", str(self.height),
                  "-c", cwd or self.tmpdir, *env, "bash", "--norc", "--noprofile", "-i")
        self.started = True
        self.wait_text(prompt.strip())

    def run(self, line):
        """Type a command line into the shell started by start_shell() and press Enter."""
        self.literal(line)
        self.send("Enter")

    def pipe_output(self, path):
        """From now on append every byte the pane's program writes to the file at path."""
        self.tmux("pipe-pane", "-t", "0", "cat >> %s" % shlex.quote(path))

    def stty_around(self, command):
        """command wrapped so that the terminal's mode (stty -g) is saved before and after it;
        the exit status stays command's. Compare with stty_before_after()."""
        return "stty -g > stty-before; %s; s=$?; stty -g > stty-after; (exit $s)" % command

    def stty_before_after(self):
        with open(os.path.join(self.tmpdir, "stty-before")) as b:
            before = b.read()
        with open(os.path.join(self.tmpdir, "stty-after")) as a:
            return before, a.read()

    def pane_format(self, fmt):
        """A tmux format of the pane, e.g. '#{cursor_flag}' or '#{alternate_on}'."""
        return self.tmux("display-message", "-t", "0", "-p", fmt).strip()

    @contextlib.contextmanager
    def output_stopped(self):
        """The pane's output stopped by flow control (TCOOFF) while the block runs, as a
        terminal's Ctrl-S does; started again (TCOON) however the block ends."""
        tty = os.open(self.pane_format("#{pane_tty}"), os.O_RDWR | os.O_NOCTTY)
        try:
            termios.tcflow(tty, termios.TCOOFF)
            yield
        finally:
            termios.tcflow(tty, termios.TCOON)
            os.close(tty)

    def wait_format(self, fmt, expected, timeout=5.0):
        """Poll pane_format(fmt) until it reads expected (tmux applies output a little later
        than a program exits); returns the last value read."""
        end = time.monotonic() + timeout
        value = self.pane_format(fmt)
        while value != expected and time.monotonic() < end:
            time.sleep(0.02)
            value = self.pane_format(fmt)
        return value

    def kill(self):
        if self.started:
            self.tmux("kill-server", check=False)
            self.started = False
        shutil.rmtree(self.tmpdir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()

    # -- input ------------------------------------------------------------------------
    def send(self, *keys):
        """tmux key names: 'Up', 'Escape', 'F1', 'Enter', 'C-c', or literal text with literal()."""
        self.tmux("send-keys", "-t", "0", *keys)

    def literal(self, text):
        self.tmux("send-keys", "-t", "0", "-l", text)

    def resize(self, width, height):
        self.tmux("resize-window", "-t", "0", "-x", str(width), "-y", str(height))

    # -- output -----------------------------------------------------------------------
    def screen(self):
        """The visible screen as a list of lines (trailing blanks kept to the pane width)."""
        out = self.tmux("capture-pane", "-t", "0", "-p", "-N")
        lines = out.split("\n")[: self.height]
        return [ln.ljust(self.width) for ln in lines]

    def screen_ansi(self):
        """The visible screen with SGR escapes (capture-pane -e), one string per row."""
        out = self.tmux("capture-pane", "-t", "0", "-p", "-e", "-N")
        return out.split("\n")[: self.height]

    def wait_for(self, predicate, timeout=10.0, what="condition"):
        """Poll the screen until predicate(lines) is true; returns the lines."""
        end = time.monotonic() + timeout
        lines = []
        while time.monotonic() < end:
            lines = self.screen()
            if predicate(lines):
                return lines
            time.sleep(0.02)
        raise AssertionError("timed out waiting for %s; screen:\n%s" % (what, "\n".join(lines)))

    def wait_still(self, predicate, seconds, what="condition"):
        """Poll the screen for `seconds` of wall time: predicate(lines) must hold at every look
        and the program must still run. For a state that has to last (the clock held), where
        no event marks its end."""
        end = time.monotonic() + seconds
        while True:
            lines = self.screen()
            if not predicate(lines) or self.pane_dead():
                raise AssertionError("%s did not last; screen:\n%s" % (what, "\n".join(lines)))
            if time.monotonic() >= end:
                return lines
            time.sleep(0.02)

    def gate(self, channel="go"):
        """A shell command that waits until open_gate(channel): lets a test attach to the pane
        (pipe_output) before the program behind the gate writes its first byte."""
        return "tmux wait-for %s" % shlex.quote(channel)

    def open_gate(self, channel="go"):
        self.tmux("wait-for", "-S", channel)

    def wait_text(self, text, timeout=10.0):
        return self.wait_for(lambda ls: any(text in ln for ln in ls), timeout, repr(text))

    def pane_dead(self):
        out = self.tmux("display-message", "-t", "0", "-p", "#{pane_dead}", check=False)
        return out.strip() == "1"

    def wait_exit(self, timeout=10.0):
        """Wait for the program to end; returns its exit status."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if os.path.exists(self.status_file):
                with open(self.status_file) as f:
                    s = f.read().strip()
                if s:
                    return int(s)
            time.sleep(0.02)
        raise AssertionError("program did not exit; screen:\n" + "\n".join(self.screen()))


def read_when_ends_with(path, mark, timeout=5.0):
    """The file's bytes once they end with mark: the pane's recording lags its output a
    little, so a test writes the mark after the program and waits for it."""
    end = time.monotonic() + timeout
    data = b""
    while time.monotonic() < end:
        if os.path.exists(path):
            with open(path, "rb") as f:
                data = f.read()
            if data.endswith(mark):
                break
        time.sleep(0.02)
    return data


SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def cells_with_colours(ansi_line):
    """Split one capture-pane -e row into (char, fg, bg, bold) cells.

    fg/bg are tmux's colour numbers: 0..7 for the base colours, 8..15 for the bright ones
    (SGR 90..97 / 100..107), n for 38;5;n, None for the default.
    """
    cells = []
    fg = bg = None
    bold = False
    pos = 0
    for m in SGR.finditer(ansi_line):
        for ch in ansi_line[pos:m.start()]:
            cells.append((ch, fg, bg, bold))
        pos = m.end()
        params = [p for p in m.group(1).replace(":", ";").split(";")] or ["0"]
        k = 0
        while k < len(params):
            p = int(params[k] or 0)
            if p == 0:
                fg = bg = None
                bold = False
            elif p == 1:
                bold = True
            elif p == 22:
                bold = False
            elif 30 <= p <= 37:
                fg = p - 30
            elif p == 39:
                fg = None
            elif 40 <= p <= 47:
                bg = p - 40
            elif p == 49:
                bg = None
            elif 90 <= p <= 97:
                fg = p - 90 + 8
            elif 100 <= p <= 107:
                bg = p - 100 + 8
            elif p in (38, 48) and k + 2 < len(params) and params[k + 1] == "5":
                v = int(params[k + 2])
                if p == 38:
                    fg = v
                else:
                    bg = v
                k += 2
            k += 1
    for ch in ansi_line[pos:]:
        cells.append((ch, fg, bg, bold))
    return cells




# -- the probe (tests/tools/probe.cpp): what it shows ---------------------------------------
PROBE = os.path.join(BUILD, "tests", "probe")


def _probe_field(lines, label):
    for ln in lines:
        if ln.startswith(label + ":"):
            return ln[len(label) + 1:].split()
    return None


def probe_keys(lines):
    """The codes the probe has read so far (row 6), oldest first, without its -1 start mark."""
    codes = [int(v) for v in (_probe_field(lines, "keys") or [])]
    return codes[1:] if codes[:1] == [-1] else codes


def probe_clock(lines):
    """The probe's game clock in milliseconds (row 8), or None when not shown."""
    v = _probe_field(lines, "clock")
    return int(v[0]) if v else None


def probe_pid(lines):
    v = _probe_field(lines, "pid")
    return int(v[0]) if v else None


def sigint_ignored(pid):
    """Whether the process ignores SIGINT (from /proc/PID/status)."""
    with open("/proc/%d/status" % pid) as f:
        for ln in f:
            if ln.startswith("SigIgn:"):
                return bool(int(ln.split()[1], 16) & (1 << (2 - 1)))
    return False

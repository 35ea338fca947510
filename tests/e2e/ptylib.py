"""Run a program on a pseudo-terminal driven from Python, for what a terminal emulator cannot
be made to do: stop reading the program's output, take any size up to 65535x65535, start the
program with limits or signals ignored. The program gets the pty as its controlling terminal.
"""

import errno
import fcntl
import os
import resource
import select
import signal
import atexit
import shutil
import struct
import tempfile
import termios
import time

from tmuxlib import BUILD

GAME = os.path.join(BUILD, "ringelix")
PROBE = os.path.join(BUILD, "tests", "probe")


# The best scores of the tests' games go to a directory of their own, never to the user's.
STATE_HOME = tempfile.mkdtemp(prefix="rx-pty-state-")
atexit.register(shutil.rmtree, STATE_HOME, True)


def poll(condition, timeout):
    """Whether condition() became true within timeout seconds, asked every 10 ms."""
    end = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > end:
            return False
        time.sleep(0.01)
    return True

class Pty:
    def __init__(self, argv, rows=25, cols=80, term="xterm-256color", env=None, open_files=None,
                 ignore=(), stderr_path=None):
        self.master, self.slave = os.openpty()
        self.set_size(rows, cols)
        # The terminal's mode before the program runs, to compare with the one it leaves.
        self.start_mode = termios.tcgetattr(self.slave)
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": term,
                       "LANG": "C.UTF-8", "RINGELIX_AUDIO": "none", "XDG_STATE_HOME": STATE_HOME}
        environment.update(env or {})
        self.output = b""
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(self.slave, fd)
                if stderr_path:
                    err = os.open(stderr_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
                    os.dup2(err, 2)
                    os.close(err)
                # Only the three standard descriptors, as from a shell: the limit tests count.
                os.closerange(3, os.sysconf("SC_OPEN_MAX"))
                # Python ignores these two; a program started from a shell finds them default.
                for s in (signal.SIGPIPE, signal.SIGXFSZ):
                    signal.signal(s, signal.SIG_DFL)
                for s in ignore:
                    signal.signal(s, signal.SIG_IGN)
                # Signals that dump core leave no core files behind.
                resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
                if open_files is not None:
                    resource.setrlimit(resource.RLIMIT_NOFILE, (open_files, open_files))
                os.execve(argv[0], argv, environment)
            finally:
                os._exit(127)
        # The parent keeps its slave end open: the pty outlives the program, so that its mode
        # can be read after the program has gone.
        self.status = None

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            os.waitpid(self.pid, 0)
        os.close(self.master)
        os.close(self.slave)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- the terminal's side ------------------------------------------------------------
    def set_size(self, rows, cols):
        """Sets the size; the kernel sends SIGWINCH to the program."""
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def resize_and_wait(self, rows, cols, needle):
        """Sets the size once what the program has written is read, then reads until the output
        holds needle; returns what the program wrote after the resize."""
        self.drain()
        before = len(self.output)
        self.set_size(rows, cols)
        self.wait_output(needle)
        return self.output[before:]

    def mode(self):
        return termios.tcgetattr(self.master)

    def unread(self):
        """How many bytes of the program's output wait to be read."""
        return struct.unpack("i", fcntl.ioctl(self.master, termios.FIONREAD, b"\0\0\0\0"))[0]

    def read_some(self, timeout):
        r, _, _ = select.select([self.master], [], [], timeout)
        if not r:
            return b""
        try:
            data = os.read(self.master, 65536)
        except OSError as e:
            if e.errno != errno.EIO:
                raise
            return b""
        self.output += data
        return data

    def wait_output(self, needle, timeout=10.0):
        """Reads until the output holds needle (bytes)."""
        end = time.monotonic() + timeout
        while needle not in self.output:
            left = end - time.monotonic()
            if left <= 0:
                raise AssertionError("no %r in the output: %r" % (needle, self.output[-400:]))
            self.read_some(left)

    def drain(self):
        """Reads what the program has written so far."""
        while self.read_some(0):
            pass

    def send(self, data):
        os.write(self.master, data)

    def stall(self, timeout=20.0):
        """Stops reading, as a frozen terminal would, and makes the program write (each resize
        repaints everything) until the terminal takes no more of its output."""
        end = time.monotonic() + timeout
        flat = 0
        rows = 25
        # The bytes the program's writes have passed on; a repaint is hundreds of them, the
        # byte that a signal handler may write a few.
        while flat < 3:
            if time.monotonic() > end:
                raise AssertionError("the output never filled the terminal")
            before = self.written()
            rows = 51 - rows  # 25, 26, 25, ...
            self.set_size(rows, 80)
            grew = poll(lambda: self.written() > before + 100, 0.5)
            # Only once the side the test reads from is full (4 KiB) can the program be
            # stopped by the terminal rather than slow.
            flat = 0 if grew or self.unread() < 4000 else flat + 1
        return self.written()

    def written(self):
        with open("/proc/%d/io" % self.pid) as f:
            for ln in f:
                if ln.startswith("wchar:"):
                    return int(ln.split()[1])
        return 0

    # -- the program --------------------------------------------------------------------
    def wait_exit(self, timeout=10.0, reading=True):
        """The program's wait status, or None if it is still running after timeout. With
        reading, its output is read meanwhile."""
        end = time.monotonic() + timeout
        while True:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
                if reading:
                    self.drain()
                return status
            left = end - time.monotonic()
            if left <= 0:
                return None
            if reading:
                self.read_some(min(left, 0.01))
            else:
                time.sleep(min(left, 0.01))

    def high_water_kb(self):
        """The program's peak resident memory (VmHWM) in kB."""
        with open("/proc/%d/status" % self.pid) as f:
            for ln in f:
                if ln.startswith("VmHWM:"):
                    return int(ln.split()[1])
        return None


def killed_by(status):
    """The signal that ended the program, or None when it exited."""
    return os.WTERMSIG(status) if status is not None and os.WIFSIGNALED(status) else None

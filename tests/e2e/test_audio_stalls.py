"""An audio device or an ALSA configuration that never answers must not hold the game: the
menu comes up, one key or one Ctrl-C ends the game, and the terminal is given back. A FIFO
that nobody reads stands in for a stalled device or a configuration file that never ends."""

import os
import shlex
import signal
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import GAME, SOURCE, Tmux  # noqa: E402

CAPTURE_CONF = os.path.join(SOURCE, "tests", "e2e", "alsa", "capture.conf")
MENU = "Geschwindigkeit waehlen"
# Well above what the game itself may take on a loaded machine, well below "never".
BOUND_S = 2.0


def game_pid(t, pid_file):
    with open(pid_file) as f:
        return int(f.read())


def threads_named(pid, name):
    tids = []
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                if f.read().strip() == name:
                    tids.append(int(tid))
        except OSError:
            pass
    return tids


class StalledAudioTest(unittest.TestCase):
    def start(self, t, limit=""):
        """The game in the foreground, as a shell would start it, with the terminal's mode
        saved before and after; the shell survives Ctrl-C (its trap), so that the game's
        status is still written."""
        self.pid_file = os.path.join(t.tmpdir, "pid")
        script = os.path.join(t.tmpdir, "run.sh")
        with open(script, "w") as f:
            f.write("trap : INT\n")
            for k, v in t.env.items():
                f.write("export %s=%s\n" % (k, shlex.quote(v)))
            if "RINGELIX_AUDIO" not in t.env:
                f.write("unset RINGELIX_AUDIO\n")
            f.write(t.stty_around("env --default-signal=INT sh -c '%s echo $$ > pid; exec %s 2>stderr'"
                                  % (limit, GAME)) + "\n")
        t.start("trap : INT; sh %s" % script)

    def assert_terminal_given_back(self, t):
        before, after = t.stty_before_after()
        self.assertEqual(after, before, "stty -g equal before and after")
        self.assertEqual(t.wait_format("#{alternate_on}", "0"), "0", "the user's screen back")

    def errors(self, t):
        with open(os.path.join(t.tmpdir, "stderr")) as f:
            return f.read()

    def test_escape_ends_the_game_while_the_device_takes_no_more(self):
        with Tmux(env={"ALSA_CONFIG_PATH": CAPTURE_CONF}) as t:
            fifo = os.path.join(t.tmpdir, "device")
            os.mkfifo(fifo)
            # Opened for reading and never read: the device takes one page and then stalls.
            reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
            self.addCleanup(os.close, reader)
            import fcntl
            fcntl.fcntl(reader, getattr(fcntl, "F_SETPIPE_SZ", 1031), 4096)
            t.env["RINGELIX_CAPTURE"] = fifo
            self.start(t)
            t.wait_text(MENU)
            t.literal("s")
            t.wait_text("(S)ound: AN")
            t.literal("1")  # the start-up sweep is four pages of sound
            t.wait_for(lambda ls: not any("Geschwindigkeit" in ln for ln in ls), what="the game")
            t.send("Escape")
            t.wait_text(MENU)
            started = time.monotonic()
            t.send("Escape")
            status = t.wait_exit(timeout=10)
            took = time.monotonic() - started
            print("exit with the device stalled: %.0f ms" % (took * 1000), file=sys.stderr)
            self.assertEqual(status, 0)
            self.assertLess(took, BOUND_S)
            self.assert_terminal_given_back(t)

    def test_a_configuration_that_is_not_a_file_holds_up_neither_menu_nor_end(self):
        fifo_dir = tempfile.mkdtemp(prefix="rx-conf-")
        fifo = os.path.join(fifo_dir, "fifo")
        os.mkfifo(fifo)
        self.addCleanup(lambda: (os.unlink(fifo), os.rmdir(fifo_dir)))
        for name, path in [("/dev/zero", "/dev/zero"), ("a FIFO", fifo), ("/dev/tty", "/dev/tty"),
                           ("a FIFO after a good file", CAPTURE_CONF + ":" + fifo)]:
            with self.subTest(name), Tmux(env={"ALSA_CONFIG_PATH": path}) as t:
                started = time.monotonic()
                self.start(t)
                t.wait_text(MENU, timeout=10)
                took = time.monotonic() - started
                print("menu with ALSA_CONFIG_PATH=%s: %.0f ms" % (name, took * 1000),
                      file=sys.stderr)
                self.assertLess(took, BOUND_S)
                # Refused, not read: no audio thread spins on /dev/zero or waits on the FIFO.
                self.assertEqual(threads_named(game_pid(t, self.pid_file), "ringelix-audio"), [])
                # The keys are the game's: s switches the sound on, and nothing else read it.
                t.literal("s")
                t.wait_text("(S)ound: AN")
                t.send("C-c")
                self.assertEqual(t.wait_exit(timeout=BOUND_S * 2), 128 + signal.SIGINT)
                self.assert_terminal_given_back(t)

    def test_the_menu_and_one_ctrl_c_while_the_device_is_being_opened(self):
        # The device writes into a FIFO that nobody opens: opening it waits for ever.
        with Tmux(env={"ALSA_CONFIG_PATH": CAPTURE_CONF}) as t:
            fifo = os.path.join(t.tmpdir, "device")
            os.mkfifo(fifo)
            t.env["RINGELIX_CAPTURE"] = fifo
            started = time.monotonic()
            self.start(t)
            t.wait_text(MENU, timeout=10)
            print("menu while the device is being opened: %.0f ms"
                  % ((time.monotonic() - started) * 1000), file=sys.stderr)
            self.assertLess(time.monotonic() - started, BOUND_S)
            started = time.monotonic()
            t.send("C-c")
            self.assertEqual(t.wait_exit(timeout=10), 128 + signal.SIGINT)
            print("Ctrl-C while the device is being opened: %.0f ms"
                  % ((time.monotonic() - started) * 1000), file=sys.stderr)
            self.assertLess(time.monotonic() - started, BOUND_S)
            self.assert_terminal_given_back(t)

    def test_a_fault_in_the_audio_thread_gives_the_terminal_back(self):
        with Tmux(env={"ALSA_CONFIG_PATH": CAPTURE_CONF}) as t:
            t.env["RINGELIX_CAPTURE"] = os.path.join(t.tmpdir, "sound.raw")
            self.start(t)
            t.wait_text(MENU)
            pid = game_pid(t, self.pid_file)
            tids = threads_named(pid, "ringelix-audio")
            self.assertEqual(len(tids), 1, "the audio thread")
            # A fault raises its signal in the thread that caused it, as this does.
            import ctypes
            libc = ctypes.CDLL(None, use_errno=True)
            self.assertEqual(libc.syscall(234 if os.uname().machine == "x86_64" else 131,
                                          pid, tids[0], signal.SIGSEGV), 0)
            self.assertEqual(t.wait_exit(timeout=5), 128 + signal.SIGSEGV)
            self.assert_terminal_given_back(t)

    def test_a_configuration_too_deep_for_the_stack_gives_the_terminal_back(self):
        # The library parses its configuration on the audio thread, recursively: this one
        # overflows the thread's stack, and the fault handler runs on the thread's own
        # alternate stack.
        conf_dir = tempfile.mkdtemp(prefix="rx-conf-")
        conf = os.path.join(conf_dir, "deep.conf")
        self.addCleanup(lambda: (os.unlink(conf), os.rmdir(conf_dir)))
        depth = 300000
        with open(conf, "w") as f:
            f.write("a " + "{ a " * depth + "}" * depth + "\n")
        with Tmux(env={"ALSA_CONFIG_PATH": conf}) as t:
            self.start(t)
            self.assertEqual(t.wait_exit(timeout=10), 128 + signal.SIGSEGV)
            self.assert_terminal_given_back(t)

    def test_short_of_address_space_the_game_runs_silent(self):
        # Between what the game needs without audio and what it takes with it, the library,
        # the audio thread or its stack cannot be had: the game plays on, silent.
        silent_kb = self.peak_address_space_kb({"RINGELIX_AUDIO": "none"})
        sounding_kb = self.peak_address_space_kb({"ALSA_CONFIG_PATH": CAPTURE_CONF})
        self.assertGreater(sounding_kb, silent_kb)
        steps = 12
        for k in range(steps + 1):
            limit_kb = silent_kb + (sounding_kb - silent_kb) * k // steps
            with self.subTest(limit_kb=limit_kb), Tmux(env={"ALSA_CONFIG_PATH": CAPTURE_CONF}) as t:
                t.env["RINGELIX_CAPTURE"] = os.path.join(t.tmpdir, "sound.raw")
                self.start(t, limit="ulimit -v %d;" % limit_kb)
                t.wait_text(MENU)
                t.send("Escape")
                self.assertEqual(t.wait_exit(), 0, self.errors(t))
                self.assertEqual(self.errors(t), "")

    def peak_address_space_kb(self, env):
        with Tmux(env=env) as t:
            t.env["RINGELIX_CAPTURE"] = os.path.join(t.tmpdir, "sound.raw")
            self.start(t)
            t.wait_text(MENU)
            with open("/proc/%d/status" % game_pid(t, self.pid_file)) as f:
                peak = next(int(ln.split()[1]) for ln in f if ln.startswith("VmPeak:"))
            t.send("Escape")
            self.assertEqual(t.wait_exit(), 0)
            return peak


def processes_running(argv):
    """The pids of processes whose command line is argv, zombies left out."""
    want = ("\0".join(argv) + "\0").encode()
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % name, "rb") as f:
                if f.read() != want:
                    continue
            with open("/proc/%s/status" % name) as f:
                status = dict(ln.split(":", 1) for ln in f if ":" in ln)
        except OSError:
            continue
        if not status["State"].strip().startswith("Z"):
            pids.append((int(name), status))
    return pids


def wait_until(predicate, timeout=5.0):
    end = time.monotonic() + timeout
    while not predicate() and time.monotonic() < end:
        time.sleep(0.02)
    return predicate()


class SoundCommandTest(unittest.TestCase):
    """A device that runs a command (the file plugin's "|command"), started from the audio
    thread: the command starts as any the user starts, no signal blocked or ignored, so that
    SIGTERM ends it, and Ctrl-C or the terminal's hangup end it with the game."""

    ENDING = (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGPIPE,
              signal.SIGALRM, signal.SIGUSR1)

    def start_with_command(self, t):
        # A duration of its own, to find this command among the machine's processes.
        argv = ["sleep", "601.%d%05d" % (os.getpid(), zlib.crc32(self.id().encode()) % 100000)]
        self.addCleanup(lambda: [os.kill(p, signal.SIGKILL) for p, _ in processes_running(argv)])
        t.env["RINGELIX_AUDIO"] = "file:'|exec %s',raw" % " ".join(argv)
        t.start(GAME)
        t.wait_text(MENU)
        self.assertTrue(wait_until(lambda: len(processes_running(argv)) == 1), "the command runs")
        (pid, status), = processes_running(argv)
        for field in ("SigBlk", "SigIgn"):
            mask = int(status[field], 16)
            self.assertEqual([s.name for s in self.ENDING if mask & (1 << (s - 1))], [], field)
        return argv, pid

    def test_sigterm_ends_the_command(self):
        with Tmux() as t:
            argv, pid = self.start_with_command(t)
            os.kill(pid, signal.SIGTERM)
            self.assertTrue(wait_until(lambda: not processes_running(argv)), "ended by SIGTERM")
            t.send("Escape")
            self.assertEqual(t.wait_exit(), 0)

    def test_ctrl_c_ends_the_command_with_the_game(self):
        with Tmux() as t:
            argv, _ = self.start_with_command(t)
            t.send("C-c")
            self.assertTrue(wait_until(t.pane_dead), "the game ended")
            self.assertTrue(wait_until(lambda: not processes_running(argv)),
                            "still running after Ctrl-C")

    def test_the_terminal_hanging_up_ends_the_command_with_the_game(self):
        with Tmux() as t:
            argv, _ = self.start_with_command(t)
            t.tmux("kill-server")
            t.started = False
            self.assertTrue(wait_until(lambda: not processes_running(argv)),
                            "still running after the terminal hung up")


if __name__ == "__main__":
    unittest.main()

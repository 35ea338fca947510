#!/usr/bin/env python3
"""Benchmark of the real binary through a pseudo-terminal.

Runs build/ringelix in an 80x25 pty (TERM=xterm-256color, UTF-8), drives it with keys,
timestamps every byte it writes and prints a table and then, as its last line, the same
figures as one line of JSON. A figure, never a test: nothing here fails on time.

    python3 bench/ptybench.py [--build DIR] [--quick] [--busy N]

With --busy N the same measurements run with N busy loops beside the game (one per core:
--busy 0 for as many as there are cores), started before and ended after them.
"""

import argparse
import atexit
import fcntl
import json
import os
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import test_audio as captured  # noqa: E402  the captured sound read back as the test reads it

RATE = captured.RATE
RAMP = RATE // 1000  # samples over which a tone fades out once it is stopped
GAP = 0.004  # bytes closer together than this belong to one terminal update

# The benchmark's games keep their scores here, never in the user's state directory.
STATE_HOME = tempfile.mkdtemp(prefix="rx-bench-state-")
atexit.register(shutil.rmtree, STATE_HOME, True)


class Game:
    """The game in a pty; collects its output as bursts of (start time, bytes)."""

    def __init__(self, exe, env_extra=None, stderr=None):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ)
        env.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                    "RINGELIX_AUDIO": "none", "XDG_STATE_HOME": STATE_HOME})
        env.pop("TMUX", None)
        env.update(env_extra or {})

        def child_setup():
            os.setsid()
            os.setpriority(os.PRIO_PROCESS, 0, 0)  # the game at the usual priority
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.t0 = time.monotonic()
        self.proc = subprocess.Popen([exe], stdin=slave, stdout=subprocess.DEVNULL,
                                     stderr=stderr if stderr is not None else slave,
                                     env=env, preexec_fn=child_setup, close_fds=True)
        os.close(slave)
        self.fd = master
        self.bursts = []  # [start, end, bytearray]
        self.total = 0

    def pump(self, seconds):
        """Read whatever comes for `seconds`."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            r, _, _ = select.select([self.fd], [], [], left)
            if r:
                self._read()

    def _read(self):
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            raise EOFError
        now = time.monotonic()
        if self.bursts and now - self.bursts[-1][1] < GAP:
            self.bursts[-1][1] = now
            self.bursts[-1][2] += data
        else:
            self.bursts.append([now, now, bytearray(data)])
        self.total += len(data)

    def settle(self):
        """Read until the current burst has ended."""
        while True:
            r, _, _ = select.select([self.fd], [], [], GAP)
            if not r:
                return
            self._read()

    def wait_bursts(self, n, timeout=30.0):
        """Wait until n more bursts than now have completed; returns them."""
        first = len(self.bursts)
        end = time.monotonic() + timeout
        while len(self.bursts) < first + n + 1:
            left = end - time.monotonic()
            if left <= 0:
                break
            r, _, _ = select.select([self.fd], [], [], min(left, GAP))
            if r:
                self._read()
            elif len(self.bursts) >= first + n:
                break
        self.settle()
        return self.bursts[first:first + n]

    def wait_text(self, text, timeout=10.0):
        end = time.monotonic() + timeout
        start = len(self.bursts)
        while time.monotonic() < end:
            for b in self.bursts[max(0, start - 1):]:
                if text in b[2]:
                    self.settle()
                    return b
            r, _, _ = select.select([self.fd], [], [], 0.05)
            if r:
                self._read()
        raise RuntimeError("no %r on the screen" % text)

    def key(self, data):
        os.write(self.fd, data)

    def cpu_ns(self):
        total = 0
        for tid in os.listdir("/proc/%d/task" % self.proc.pid):
            with open("/proc/%d/task/%s/schedstat" % (self.proc.pid, tid)) as f:
                total += int(f.read().split()[0])
        return total

    def wakeups(self):
        total = 0
        for tid in os.listdir("/proc/%d/task" % self.proc.pid):
            with open("/proc/%d/task/%s/status" % (self.proc.pid, tid)) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        total += int(line.split()[1])
        return total

    def peak_rss_kb(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith("VmHWM"):
                    return int(line.split()[1])
        return 0

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        os.close(self.fd)


def pct(values, q):
    if not values:
        return float("nan")
    v = sorted(values)
    k = min(len(v) - 1, max(0, int(round(q / 100.0 * (len(v) - 1)))))
    return v[k]


UP, DOWN, LEFT, RIGHT = b"\x1b[A", b"\x1b[B", b"\x1b[D", b"\x1b[C"

# The first game of a run places its goodies at the same cells every time: (27, 5), (51, 2),
# (28, 18), (51, 14), ... This route eats the first four (body 22 cells) and then runs left
# along row 14. Each entry: after the update of tick N, press the key (read in tick N + 1).
ROUTE = [(24, DOWN), (27, RIGHT), (51, UP), (54, LEFT), (77, DOWN), (93, RIGHT), (116, UP),
         (120, LEFT)]
EMPTY_TICKS = range(3, 24)    # length 0, moving right along row 2
BODY_TICKS = range(135, 165)  # body 22, moving left along row 14


def measure_idle(g, seconds):
    c0, w0, t0 = g.cpu_ns(), g.wakeups(), time.monotonic()
    g.pump(seconds)
    dt = time.monotonic() - t0
    return (g.cpu_ns() - c0) / 1e9 / dt * 100.0, (g.wakeups() - w0) / dt


def tick_periods(bursts):
    starts = [b[0] for b in bursts]
    return [(b - a) * 1000.0 for a, b in zip(starts, starts[1:])]


def run_main(exe, quick):
    g = Game(exe)
    res = {}
    try:
        menu = g.wait_text(b"Beenden mit Escape")
        res["first_menu_frame_ms"] = (menu[1] - g.t0) * 1000.0
        res["first_frame_bytes"] = g.total
        cpu, wake = measure_idle(g, 1.0 if quick else 3.0)
        res["menu_cpu_pct"], res["menu_wakeups_per_s"] = cpu, wake

        # A game at speed 8 along the route.
        n0 = len(g.bursts)
        g.key(b"8")
        first = g.wait_bursts(1)[0]
        res["level_draw_bytes_1"] = len(first[2])
        ticks = {1: first}
        c0, w0, t0 = g.cpu_ns(), g.wakeups(), time.monotonic()
        route = dict(ROUTE)
        last = max(BODY_TICKS)
        for t in range(2, last + 1):
            if t - 1 in route:
                g.key(route[t - 1])
            b = g.wait_bursts(1)
            if not b:
                break
            ticks[t] = b[0]
        dt = time.monotonic() - t0
        res["play_cpu_pct"] = (g.cpu_ns() - c0) / 1e9 / dt * 100.0
        res["play_wakeups_per_tick"] = (g.wakeups() - w0) / max(1, len(ticks) - 1)
        empty = [len(ticks[t][2]) for t in EMPTY_TICKS if t in ticks]
        body = [len(ticks[t][2]) for t in BODY_TICKS if t in ticks]
        res["tick_bytes_empty_median"] = statistics.median(empty) if empty else None
        res["tick_bytes_empty_p90"] = pct(empty, 90)
        res["tick_bytes_body_median"] = statistics.median(body) if body else None
        res["tick_bytes_body_p90"] = pct(body, 90)
        per = tick_periods([ticks[t] for t in sorted(ticks) if t >= 2])
        err = [p - 50.0 for p in per if p < 75.0]  # ticks with a goody sound would count 75 ms more
        res["tick50_slope_ms"], res["tick50_slope_ticks"] = tick_slope(ticks)
        res["tick50_longest_ms"] = max(per)
        res["tick50_err_median_ms"] = statistics.median(err)
        res["tick50_err_p99_ms"] = pct(err, 99)
        res["tick50_err_max_ms"] = max(err)
        res["peak_rss_kb_audio_off"] = g.peak_rss_kb()

        # Back to the menu: its redraw on a cleared screen.
        g.key(b"\x1b")
        redraw = g.wait_text(b"Beenden mit Escape")
        res["menu_draw_bytes"] = len(redraw[2])
        g.pump(0.3)

        # Every level's full draw: l skips, a space dismisses the level box.
        g.key(b"8")
        res["level_draw_bytes"] = {1: len(g.wait_bursts(1)[0][2])}
        for lv in range(2, 12):
            g.pump(0.1)
            g.key(b"l")
            g.wait_text(b"Taste")
            g.pump(0.1)
            g.key(b" ")
            if lv <= 10:
                # The key ends the tick that pressed l; the next update is the new level.
                res["level_draw_bytes"][lv] = len(g.wait_bursts(2)[1][2])
        g.wait_text(b"Gewonnen")
        g.key(b" ")
        g.wait_text(b"GAME OVER")
        g.key(b"n")
        g.wait_text(b"Beenden mit Escape")
        g.key(b"\x1b")
        g.proc.wait(timeout=5)
    finally:
        g.close()
    return res


HEAD = "\u263b".encode()  # the snake's head: every tick of play draws it once


def tick_slope(ticks):
    """The least-squares slope of the frame times of play at speed 8 against the tick's
    number: the tick's length over the whole run, however its single frames wobble. The
    number is counted in heads drawn, so that frames the reader got as one (it was late
    itself) still count as the ticks they are, timed by the last of them."""
    xs, ys, n = [], [], 0
    for t in sorted(ticks):
        n += max(1, ticks[t][2].count(HEAD))
        if t >= 2:
            xs.append(float(n))
            ys.append(ticks[t][0] * 1000.0)
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    slope = (sum((x - mx) * (y - my) for x, y in zip(xs, ys))
             / sum((x - mx) ** 2 for x in xs))
    return slope, n - 1


def run_speed1(exe, ticks):
    g = Game(exe)
    try:
        g.wait_text(b"Beenden mit Escape")
        g.pump(0.2)
        g.key(b"1")
        bursts = g.wait_bursts(ticks)
        per = tick_periods(bursts[1:])
        err = [p - 500.0 for p in per]
        g.key(b"\x1b")
        g.pump(0.2)
        return {"tick500_err_median_ms": statistics.median(err),
                "tick500_err_p99_ms": pct(err, 99), "tick500_err_max_ms": max(err)}
    finally:
        g.close()


def run_audio(exe):
    conf = tempfile.NamedTemporaryFile("w", suffix=".conf", delete=False)
    conf.write('pcm.!default { type null }\n')
    conf.close()
    g = Game(exe, {"RINGELIX_AUDIO": "default", "ALSA_CONFIG_PATH": conf.name})
    try:
        menu = g.wait_text(b"Beenden mit Escape")
        first = (menu[1] - g.t0) * 1000.0
        g.pump(0.5)
        return {"first_menu_frame_ms_audio_on": first, "peak_rss_kb_audio_on": g.peak_rss_kb()}
    finally:
        g.close()
        os.unlink(conf.name)


def off_line_pct(samples, stretch, steps):
    """The largest distance of a cycle's pitch from the pitch line, in %: the line joins the
    steps' pitches at the middles of their milliseconds, as they fall on the timeline."""
    worst = 0.0
    for at, hz in captured.periods(samples, *stretch):
        x = min(max(at - 0.5, 0.0), len(steps) - 1.0)
        k = min(int(x), len(steps) - 2)
        line = steps[k] + (steps[k + 1] - steps[k]) * (x - k)
        worst = max(worst, abs(hz - line) / line * 100.0)
    return worst


def run_sound_timing(exe):
    """The start-up sweep and a level sound as the audio device got them, through the ALSA
    file plugin: their lengths and how far their pitch strays from its line."""
    tmp = tempfile.mkdtemp(prefix="rx-bench-")
    conf, capture = os.path.join(tmp, "capture.conf"), os.path.join(tmp, "sound.raw")
    with open(conf, "w") as f:
        f.write('pcm.!default { type file slave.pcm { type null } file "%s" format "raw" }\n'
                % capture)
    g = Game(exe, {"RINGELIX_AUDIO": "default", "ALSA_CONFIG_PATH": conf})
    try:
        g.wait_text(b"Beenden mit Escape")
        g.key(b"s")
        g.pump(0.3)  # the menu reads its keys every 75 ms
        g.key(b"1")
        g.wait_text(b"Punkte")
        g.key(b"l")
        g.wait_text(b"Taste")
        g.key(b"\x1b")  # the box takes it once the level sound has played
        g.key(b"\x1b")
        g.wait_text(b"Beenden mit Escape", timeout=20)
        g.key(b"\x1b")
        g.proc.wait(timeout=5)
    finally:
        g.close()
    samples = captured.load(capture)
    for name in (conf, capture):
        os.unlink(name)
    os.rmdir(tmp)
    stretches = captured.sounding_stretches(samples)
    res = {"sound_stretches": len(stretches)}
    for key, stretch, steps in zip(("start_sweep", "level_sound"), stretches,
                                   (captured.START_SWEEP, captured.LEVEL_SOUND)):
        # From the first change to the last: the sound less its fade-out after the last.
        res[key + "_ms"] = (stretch[1] - stretch[0] - RAMP) * 1000.0 / RATE
        res[key + "_off_line_pct"] = off_line_pct(samples, stretch, steps)
    return res


def run_allocs(exe):
    """Heap allocations per tick, from the benchmark build with the allocation hook."""
    r, w = os.pipe()
    g = Game(exe, {"RINGELIX_ALLOC_FD": "2"}, stderr=w)
    os.close(w)
    try:
        g.wait_text(b"Beenden mit Escape")
        g.pump(0.2)
        g.key(b"8")
        g.wait_bursts(3)
        g.proc.send_signal(signal.SIGURG)
        g.wait_bursts(40)
        g.proc.send_signal(signal.SIGURG)
        g.pump(0.1)
        out = os.read(r, 4096).decode().split()
        counts = [int(x) for x in out if x.isdigit()]
        return {"allocs_per_tick": (counts[-1] - counts[0]) / 40.0 if len(counts) >= 2 else None}
    finally:
        g.close()
        os.close(r)


def reader_ahead():
    """Moves this process into a session of its own, ahead of the others: the group's
    priority is the caller's session's too, and that must not outlive the benchmark."""
    try:
        os.setsid()
    except OSError:
        pass  # already leads a session: runs as it is
    try:
        os.setpriority(os.PRIO_PROCESS, 0, -10)
        if os.path.exists("/proc/self/autogroup") and os.getsid(0) == os.getpid():
            with open("/proc/self/autogroup", "w") as f:
                f.write("-10")
    except OSError:
        pass


def steal_s():
    """CPU time the machine's host took from this machine's processors, summed, in seconds:
    when it is not 0, every thread here may stall whatever its priority."""
    with open("/proc/stat") as f:
        fields = f.readline().split()
    return int(fields[8]) / os.sysconf("SC_CLK_TCK") if len(fields) > 8 else 0.0


def start_busy_loops(n):
    """n busy loops in a session of their own, as a build in another terminal would be."""
    proc = subprocess.Popen(["sh", "-c", "for i in $(seq %d); do (while :; do :; done) & done; wait"
                             % n], start_new_session=True,
                            preexec_fn=lambda: os.setpriority(os.PRIO_PROCESS, 0, 0))
    time.sleep(0.5)  # they have started, and the scheduler has seen them
    return proc, n


def stop_busy_loops(proc):
    os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--build", default=os.path.join(here, "..", "build"))
    ap.add_argument("--alloc-exe", default=None, help="benchmark build with the allocation hook")
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--busy", type=int, default=None, metavar="N",
                    help="busy loops beside the game; 0: one per core")
    a = ap.parse_args()
    exe = os.path.join(a.build, "ringelix")
    busy = None
    if a.busy is not None:
        busy = start_busy_loops(a.busy or os.cpu_count())
        # The measuring end of the pty is read ahead of everyone else, so that the times it
        # takes are the game's, not its own waits for a core. Root only; the game and the
        # loops, each a session of its own, keep the usual priority. Where the scheduler
        # groups processes by session, only the group's priority counts.
        reader_ahead()
    try:
        res = {"busy_loops": busy[1] if busy else 0, "load_before": os.getloadavg()[0]}
        steal0 = steal_s()
        res.update(run_main(exe, a.quick))
        res.update(run_speed1(exe, 8 if a.quick else 25))
        res.update(run_audio(exe))
        res.update(run_sound_timing(exe))
        if a.alloc_exe:
            res.update(run_allocs(a.alloc_exe))
        res["steal_s"] = steal_s() - steal0
    finally:
        if busy:
            stop_busy_loops(busy[0])

    rows = [
        ("bytes per tick, no body (median / p90)", "%s / %s" % (res["tick_bytes_empty_median"], res["tick_bytes_empty_p90"])),
        ("bytes per tick, body 22 (median / p90)", "%s / %s" % (res["tick_bytes_body_median"], res["tick_bytes_body_p90"])),
        ("full draw, level 1..10 (bytes)", " ".join(str(res["level_draw_bytes"].get(k)) for k in range(1, 11))),
        ("menu draw (bytes)", res["menu_draw_bytes"]),
        ("first frame incl. terminal set-up (bytes)", res["first_frame_bytes"]),
        ("tick error at 50 ms: median / p99 / max (ms)", "%.3f / %.3f / %.3f" % (res["tick50_err_median_ms"], res["tick50_err_p99_ms"], res["tick50_err_max_ms"])),
        ("tick at speed 8: least-squares slope (ms, over ticks) / longest (ms)", "%.4f (%d) / %.2f" % (res["tick50_slope_ms"], res["tick50_slope_ticks"], res["tick50_longest_ms"])),
        ("start-up sweep: length (ms) / off its pitch line (max %)", "%.2f / %.2f" % (res.get("start_sweep_ms", float("nan")), res.get("start_sweep_off_line_pct", float("nan")))),
        ("level sound: length (ms) / off its pitch line (max %)", "%.2f / %.2f" % (res.get("level_sound_ms", float("nan")), res.get("level_sound_off_line_pct", float("nan")))),
        ("tick error at 500 ms: median / p99 / max (ms)", "%.3f / %.3f / %.3f" % (res["tick500_err_median_ms"], res["tick500_err_p99_ms"], res["tick500_err_max_ms"])),
        ("CPU in the menu (% of a core) / wake-ups per s", "%.3f / %.1f" % (res["menu_cpu_pct"], res["menu_wakeups_per_s"])),
        ("CPU in play at speed 8 (% of a core) / wake-ups per tick", "%.3f / %.2f" % (res["play_cpu_pct"], res["play_wakeups_per_tick"])),
        ("peak RSS, audio off / on (MB)", "%.2f / %.2f" % (res["peak_rss_kb_audio_off"] / 1024.0, res["peak_rss_kb_audio_on"] / 1024.0)),
        ("first menu frame, audio off / on (ms)", "%.1f / %.1f" % (res["first_menu_frame_ms"], res["first_menu_frame_ms_audio_on"])),
        ("heap allocations per tick in play", res.get("allocs_per_tick", "not measured (no --alloc-exe)")),
    ]
    rows.insert(0, ("busy loops beside the game / load average before / steal (CPU s)", "%d / %.2f / %.2f" % (res["busy_loops"], res["load_before"], res["steal_s"])))
    width = max(len(r[0]) for r in rows)
    for name, value in rows:
        print("%-*s  %s" % (width, name, value))
    print(json.dumps(res, sort_keys=True))


if __name__ == "__main__":
    sys.exit(main())

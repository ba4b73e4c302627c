#!/usr/bin/env python3
"""Watches the wineservers of the test bed for Wine 10.0's endless loop.

Debian's wineserver64 10.0 now and then spins without a system call, and every
program of its prefix waits on it. A healthy server sleeps in epoll between
requests, so it makes voluntary context switches; a looping one makes none
while it burns CPU time. A server that has run in user space at MIN_SHARE of a
CPU or more, without one voluntary switch, for SECONDS in a row is ended, and
with it the Wine programs of its prefix: they would wait on their lost server
until their tests time out, and fail at once instead.

  wineserver-watch.py watch SECONDS MARKDIR PREFIX...   (the bed's watchdog)
  wineserver-watch.py check SECONDS PID...              (prints looping pids)
"""
import os
import signal
import sys
import time

MIN_SHARE = 0.5  # of one CPU per sample; a spinning server may share a core
TICKS = os.sysconf("SC_CLK_TCK")


def sample(pid):
    """(state, cpu seconds, voluntary switches) of pid, or None once gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        with open(f"/proc/{pid}/status") as f:
            switches = next(int(line.split()[1]) for line in f
                            if line.startswith("voluntary_ctxt_switches"))
    except (OSError, StopIteration, IndexError):
        return None
    return fields[0], (int(fields[11]) + int(fields[12])) / TICKS, switches


class Detector:
    """Counts, per pid, the seconds a process has spun in a row."""

    def __init__(self, seconds):
        self.seconds = seconds
        self.last = {}      # pid -> (time, sample)
        self.spinning = {}  # pid -> seconds spun in a row
        self.longest = 0.0  # the longest run and the highest share seen,
        self.peak = 0.0     # reported at the end

    def update(self, pids):
        """Takes one sample of each pid; returns those that have looped."""
        now, looped = time.monotonic(), []
        for pid in pids:
            cur = sample(pid)
            prev = self.last.get(pid)
            if cur is None:
                continue
            self.last[pid] = (now, cur)
            if prev is None:
                continue
            elapsed = now - prev[0]
            self.peak = max(self.peak, (cur[1] - prev[1][1]) / elapsed)
            busy = (cur[0] == "R" and cur[2] == prev[1][2]
                    and cur[1] - prev[1][1] >= MIN_SHARE * elapsed)
            run = self.spinning.get(pid, 0.0) + elapsed if busy else 0.0
            self.spinning[pid] = run
            self.longest = max(self.longest, run)
            if run >= self.seconds:
                looped.append(pid)
        return looped


def server_pids(prefix):
    """The wineservers of prefix: they work in server-DEV-INODE of its folder."""
    try:
        st = os.stat(prefix)
    except OSError:
        return []
    name = f"server-{st.st_dev:x}-{st.st_ino:x}"
    pids = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/comm") as f:
                if not f.read().startswith("wineserver"):
                    continue
            if os.path.basename(os.readlink(f"/proc/{pid}/cwd")) == name:
                pids.append(int(pid))
        except OSError:
            pass
    return pids


def same_file(a, b):
    try:
        return os.path.samefile(a, b)
    except OSError:
        return False


def clients(prefix):
    """The Wine programs of prefix other than its servers: processes run by a
    wine loader (wine, wine64, wine-preloader...) whose WINEPREFIX is prefix.
    Each WINEPREFIX is looked up in its process's own root: suites in roots
    beside this one name their prefixes with the same text."""
    keep = set()
    pid = os.getpid()
    while pid > 1:  # never this watchdog or what started it
        keep.add(pid)
        try:
            with open(f"/proc/{pid}/stat") as f:
                pid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            break
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        if int(pid) in keep:
            continue
        try:
            exe = os.path.basename(os.readlink(f"/proc/{pid}/exe"))
            if not exe.startswith("wine") or exe.startswith("wineserver"):
                continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = [v for v in f.read().split(b"\0") if v.startswith(b"WINEPREFIX=")]
        except OSError:
            continue
        path = os.fsdecode(env[0][len(b"WINEPREFIX="):]) if env else ""
        if path.startswith("/") and same_file(f"/proc/{pid}/root{path}", prefix):
            found.append(int(pid))
    return found


def watch(seconds, markdir, prefixes):
    detector = Detector(seconds)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        while True:
            for prefix in prefixes:
                for pid in detector.update(server_pids(prefix)):
                    print(f"==> wineserver of {prefix} looped (Wine 10.0 fault, "
                          "docs/Wine-releases.md): ended with the programs of "
                          "the prefix; the tests that failed are run once more", file=sys.stderr, flush=True)
                    os.kill(pid, signal.SIGKILL)
                    detector.spinning[pid] = 0.0
                    for client in clients(prefix):
                        try:
                            os.kill(client, signal.SIGKILL)
                        except OSError:
                            pass
                    with open(os.path.join(markdir, os.path.basename(prefix) + ".looped"), "a"):
                        pass
            time.sleep(1)
    finally:
        with open(os.path.join(markdir, "wineserver-watch.log"), "w") as f:
            f.write(f"longest spin without a voluntary switch: {detector.longest:.1f} s, "
                    f"highest share of a CPU in one sample: {detector.peak:.2f}\n")


def check(seconds, pids):
    detector, looped = Detector(seconds), set()
    deadline = time.monotonic() + seconds + 3
    while time.monotonic() < deadline and len(looped) < len(pids):
        looped.update(detector.update(pids))
        time.sleep(0.25)
    print(" ".join(str(p) for p in sorted(looped)))


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "watch":
        watch(float(sys.argv[2]), sys.argv[3], sys.argv[4:])
    elif len(sys.argv) >= 4 and sys.argv[1] == "check":
        check(float(sys.argv[2]), [int(p) for p in sys.argv[3:]])
    else:
        sys.exit(__doc__)

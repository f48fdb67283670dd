"""Where a process tree's time went: every 100 ms, the CPU time each process's threads
ran and waited for a CPU (/proc/PID/task/TID/schedstat), so that a slow update can be
told apart: the programs running (work), waiting for a CPU (the machine is loaded),
or neither (they wait on something: a lock, a message, the disk).

    with ThreadWatch([root_pid, ...]) as watch:
        ...
    watch.explain(t0, t1)  # {process name: (ran ms, waited for a CPU ms)}
"""
import bisect
import os
import threading
import time

PERIOD_S = 0.1


def _children():
    """Parent pid -> child pids, for every process."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        parent = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(name))
    return children


def _trees(roots):
    children, pids, todo = _children(), [], list(roots)
    while todo:
        pid = todo.pop()
        pids.append(pid)
        todo += children.get(pid, [])
    return pids


def _process_times(pid):
    """The process's name and its threads' summed (ran, waited) nanoseconds, or None once gone."""
    try:
        with open(f"/proc/{pid}/comm") as f:
            name = f.read().strip()
        ran = waited = 0
        for tid in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                    fields = f.read().split()
            except OSError:
                continue  # a thread that just ended
            ran += int(fields[0])
            waited += int(fields[1])
        return name, ran, waited
    except OSError:
        return None


class ThreadWatch:
    def __init__(self, root_pids):
        self.roots = list(root_pids)
        self.samples = []  # (time, {pid: (name, ran ns, waited ns)})
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()

    def _run(self):
        pids, found_at = [], 0.0
        while not self._stop.is_set():
            now = time.time()
            if now - found_at > 1:  # new processes (the web process) appear after the start
                pids, found_at = _trees(self.roots), now
            sample = {pid: t for pid in pids if (t := _process_times(pid))}
            self.samples.append((now, sample))
            self._stop.wait(PERIOD_S)

    def explain(self, t0, t1):
        """Per process name, the milliseconds its threads ran and waited for a CPU
        between the samples around [t0, t1]; empty when the watch did not cover it."""
        times = [t for t, _ in self.samples]
        i, j = bisect.bisect_right(times, t0) - 1, bisect.bisect_left(times, t1)
        if i < 0 or j >= len(self.samples):
            return {}
        before, after = self.samples[i][1], self.samples[j][1]
        spent = {}
        for pid, (name, ran, waited) in after.items():
            _, ran0, waited0 = before.get(pid, (name, 0, 0))
            total = spent.setdefault(name, [0.0, 0.0])
            total[0] += (ran - ran0) / 1e6
            total[1] += (waited - waited0) / 1e6
        return {name: tuple(v) for name, v in spent.items()}

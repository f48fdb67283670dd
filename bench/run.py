#!/usr/bin/python3
"""Runs every benchmark and prints one table: figure, value, baseline, ratio, target.

    bench/run.py --build BUILD_DIR [--quick] [--only hook,assets,startup,board]
                 [--cells 5476|76729] [--programs host,bare,bare-clear,chromium]
    bench/run.py --build BUILD_DIR --soak [--soak-changes 500] [--cells 5476|76729]

Each figure is measured side by side with its baseline in the same run (the
machines are shared and noisy, so a ratio means more than an absolute time):
  hook     the side-button path per press (Google Benchmark) against an empty call
  assets   answering each embedded page file against reading it from dist/
  startup  the host against WebKitGTK's MiniBrowser showing the same page on loopback
  board    the board at scale in the host (WebKitGTK) against Chromium, and in a bare
           WebKitGTK view (bench/bare_view.cpp), opaque and see-through
  --soak   a long series of board changes, the host against the see-through bare view
Nothing is asserted: the "met" column only compares a value with its target.
"""
import argparse
import functools
import http.server
import json
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402  (the desktop tests' display, user folders and WebDriver session)
from thread_watch import ThreadWatch  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
FRAME_MS = 1000 / 60


class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, value, baseline=None, unit="", target=None, met=None, digits=1):
        # A baseline that prints as zero (a difference of two medians can be 1e-9) has no ratio.
        shown = isinstance(value, (int, float)) and isinstance(baseline, (int, float)) and round(baseline, digits) > 0
        ratio = value / baseline if shown else None
        self.rows.append((figure, value, baseline, ratio, unit, target, met, digits))

    def print(self, out=sys.stdout):
        def num(v, digits):
            if v is None:
                return "-"
            if isinstance(v, str):
                return v
            return f"{v:,.{digits}f}"

        header = ("figure", "value", "baseline", "ratio", "unit", "target", "met")
        lines = [(f, num(v, d), num(b, d), num(r, 2), u, t or "", "" if m is None else ("yes" if m else "NO"))
                 for f, v, b, r, u, t, m, d in self.rows]
        widths = [max(len(h), *(len(line[i]) for line in lines)) if lines else len(h) for i, h in enumerate(header)]
        out.write("  ".join(h.ljust(w) for h, w in zip(header, widths)) + "\n")
        out.write("  ".join("-" * w for w in widths) + "\n")
        for line in lines:
            cells = [line[0].ljust(widths[0])] + [c.rjust(w) for c, w in zip(line[1:4], widths[1:4])]
            cells += [c.ljust(w) for c, w in zip(line[4:], widths[4:])]
            out.write("  ".join(cells).rstrip() + "\n")


def median(values):
    return statistics.median(values) if values else None


def start_display(width, height, log_dir):
    """Xvfb with openbox; a display that fails to come up is stopped, not left behind."""
    display = harness.VirtualDisplay(width, height, log_dir=log_dir)
    try:
        return display.start()
    except BaseException:
        display.stop()
        raise


def log(text):
    print(f"[bench {time.strftime('%H:%M:%S')}] {text}", file=sys.stderr, flush=True)


# --- the mouse hook ----------------------------------------------------------------
def bench_hook(build, table, quick):
    exe = os.path.join(build, "bench", "bench_hook")
    run = subprocess.run([exe, "--benchmark_format=json", f"--benchmark_min_time={0.05 if quick else 0.5}"],
                         capture_output=True, text=True, check=True)
    times = {b["name"]: b["cpu_time"] for b in json.loads(run.stdout)["benchmarks"]}
    extra = dict(line.split(" ", 1) for line in run.stderr.splitlines() if line.startswith(("non_matching", "matching")))
    floor = times["BM_floor_only"]
    table.add("hook: press of no side button, per event", times["BM_non_side_press"], floor, "ns (base: an empty call)")
    table.add("hook: non-matching press (other button)", times["BM_non_matching_press"], floor, "ns (base: an empty call)")
    table.add("hook: matching press, emits the event", times["BM_matching_press"], times["BM_non_matching_press"],
              "ns (base: non-matching press)")
    allocations = int(extra["non_matching_allocations"].split()[0])
    table.add("hook: allocations, 300,000 non-matching events", allocations, 0, "count", "0", allocations == 0, 0)


# --- asset serving -----------------------------------------------------------------
def bench_assets(build, table, quick):
    exe = os.path.join(build, "bench", "bench_assets")
    dist = os.path.join(ROOT, "dist")
    run = subprocess.run([exe, "--dist", dist, "--benchmark_format=json",
                          f"--benchmark_min_time={0.05 if quick else 0.3}"], capture_output=True, text=True, check=True)
    times = {b["name"]: b["cpu_time"] / 1000 for b in json.loads(run.stdout)["benchmarks"]}  # ns -> us
    stored_total = size_total = 0
    for line in run.stderr.splitlines():
        if not line.startswith("asset "):
            continue
        _, path, stored, size = line.split()
        stored_total += int(stored)
        size_total += int(size)
        table.add(f"serve {path} ({int(size) / 1024:,.0f} KiB)", times[f"serve:{path}"], times.get(f"disk:{path}"),
                  "us (base: read from dist/)")
    table.add("embedded page, brotli / plain", stored_total / 1024, size_total / 1024, "KiB")
    exe_size = os.path.getsize(os.path.join(build, "velmoor-overlay")) / 2**20
    table.add("executable size", exe_size, os.path.getsize(MINIBROWSER) / 2**20, "MiB (base: MiniBrowser)", digits=2)


# --- start-up and memory -----------------------------------------------------------
class LoopbackServer:
    """dist/ over HTTP on 127.0.0.1, for the bare browser."""

    def __init__(self, root):
        handler = functools.partial(QuietHandler, directory=root)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/index.html"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def probe_startup(build, env, command):
    """One start of `command` under the probe: first painted board and peak memory."""
    run = subprocess.run([os.path.join(build, "bench", "startup-probe"), "--settle-ms", "3000", "--", *command],
                         env=env, capture_output=True, text=True, timeout=300)
    if run.returncode != 0:
        raise RuntimeError(f"startup-probe {command[0]} failed: {run.stderr.strip()}")
    return json.loads(run.stdout)


def bench_startup(build, table, quick):
    runs = 2 if quick else 6
    work = tempfile.mkdtemp(prefix="velmoor-bench-")
    display = None
    host, bare = [], []
    try:
        display = start_display(1024, 768, work)
        with LoopbackServer(os.path.join(ROOT, "dist")) as server:
            # Each browser has its own user, kept across its runs and warmed by one
            # uncounted start: a first start builds caches (GStreamer's registry
            # among them) that take seconds here and say nothing about either browser.
            starts = (
                (host, harness.UserDirs(os.path.join(work, "host")), [os.path.join(build, "velmoor-overlay")]),
                (bare, harness.UserDirs(os.path.join(work, "bare")), [MINIBROWSER, server.url]),
            )
            for results, user, command in starts:
                log(f"start-up warm-up: {os.path.basename(command[0])}")
                probe_startup(build, user.apply(display.env()), command)
            # Alternated, so that both see the same load on the machine.
            for i in range(runs):
                log(f"start-up run {i + 1}/{runs}")
                for results, user, command in starts:
                    results.append(probe_startup(build, user.apply(display.env()), command))
    finally:
        if display is not None:
            display.stop()
        shutil.rmtree(work, ignore_errors=True)

    def figure(key, scale=1.0):
        return median([r[key] * scale for r in host]), median([r[key] * scale for r in bare])

    for name, key, scale, unit in (("start-up to first painted board", "first_paint_ms", 1, "ms, median"),
                                   ("peak memory RSS, all processes", "peak_rss_kib", 1 / 1024, "MiB, median"),
                                   ("peak memory PSS, all processes", "peak_pss_kib", 1 / 1024, "MiB, median")):
        value, base = figure(key, scale)
        table.add(f"{name} (base: MiniBrowser)", value, base, unit, "ratio <= 1.1", value <= 1.1 * base)


# --- the board at scale ------------------------------------------------------------
SCALES = (
    # cells, screen, tile, west tip, frames allowed for an update, calibration budget (ms).
    # The covering block's size depends on where the calibrated cell lies: these
    # tips give exactly 5,476 and 76,729 cells.
    ("5,476", 1920, 1080, 60, (900, 600), 1, 150),
    ("76,729", 2560, 1440, 20, (1270, 720), 2, 1500),
)
KINDS = ("hover", "caster", "chosen", "mode", "angle")
CHANGES = ("caster", "chosen", "mode", "angle")  # the kinds that move marks and lines across the board
TWO_FRAMES_MS = 2 * FRAME_MS
STALL_MS = 250  # no update may take longer, in any run

BARE_VIEW_NAME = "velmoor-bare-view"  # the browserName bench/bare_view.cpp answers to under WebDriver
# The programs the board is measured in, each on its own X server of the same size.
# The host is always see-through (an RGBA visual and a clear page background); the
# bare view is measured both ways, so that what the host adds shows against the same
# engine with no host code, and what see-through costs shows against opaque.
PROGRAMS = {
    "host": "the host",
    "bare": "the bare view, opaque",
    "bare-clear": "the bare view, see-through",
    "chromium": "Chromium",
}


def probe_options(width, height, tile, west, quick, big, changes=None):
    """`changes`: the number of updates of each change kind (a soak's long series)."""
    reps = {"calibration": 2 if quick else (4 if big else 10), "hover": 6 if quick else 60,
            "change": changes or (3 if quick else 60)}
    if changes:
        reps.update(calibration=1, hover=6)
    return {"width": width, "height": height, "tile": tile, "westX": west[0], "westY": west[1], "reps": reps, "seed": 7}


class DrivenView(harness.DrivenHost):
    """A WebKitGTK program under WebKitWebDriver: the host, or the bare view under its own name."""

    def __init__(self, exe, env, log_path, args=(), browser_name=harness.APP_NAME):
        self.port = harness._free_port()
        self._log = open(log_path, "ab")
        self.driver_proc = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=env,
                                            stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log)
        harness.wait_until(self._listening, 20, what="WebKitWebDriver to listen")
        options = harness.webdriver.WebKitGTKOptions()
        options.binary_location = exe
        for a in ("--automation", *args):
            options.add_argument(a)
        options.set_capability("browserName", browser_name)
        self.driver = harness.webdriver.Remote(command_executor=f"http://127.0.0.1:{self.port}", options=options)


def board_in_webkit(exe, args, browser_name, options, artifacts, url=None):
    """The probe's results in a WebKitGTK program, and when (epoch seconds) the program was started."""
    os.makedirs(artifacts, exist_ok=True)
    display = start_display(options["width"], options["height"], artifacts)
    session = None
    try:
        user = harness.UserDirs(os.path.join(artifacts, "user"))
        env = user.apply(display.env())
        started = time.time()
        session = DrivenView(exe, env, os.path.join(artifacts, "webdriver.log"), args, browser_name)
        session.driver.set_script_timeout(3600)
        if url:
            session.driver.get(url)
        session.wait_for_page()
        with open(os.path.join(HERE, "board_probe.js")) as f:
            probe = f.read()
        # Xvfb, the driver and what it starts: the program and its web and network processes.
        with ThreadWatch([display.procs[0].pid, session.driver_proc.pid]) as watch:
            result = session.async_script(
                probe + "\nwindow.velmoorBoardBench(arguments[0]).then(done, (e) => done({error: String(e && e.stack || e)}));",
                options)
        if "error" in result:
            raise RuntimeError(f"board probe in {os.path.basename(exe)}: " + result["error"])
        result["started"] = started
        for kind in ("calibration", "idle", *KINDS):
            for m in result[kind]:
                if m["paint"] > STALL_MS:
                    m["spent"] = watch.explain(m["at"] / 1000, (m["at"] + m["paint"]) / 1000)
        return result
    finally:
        if session is not None:
            try:
                session.quit()
            except Exception:
                pass
        display.stop()


def board_in_chromium(options):
    started = time.time()
    run = subprocess.run(["node", os.path.join(HERE, "board_chromium.mjs"), "--dist", os.path.join(ROOT, "dist"),
                          "--options", json.dumps(options)], capture_output=True, text=True, timeout=3600)
    if run.returncode != 0:
        raise RuntimeError("board probe in Chromium: " + run.stderr.strip()[-2000:])
    result = json.loads(run.stdout.strip().splitlines()[-1])
    result["started"] = started
    return result


def measure_board(build, options, programs, work, url, bare_features=()):
    """The probe's results in each program, by program key, run one after the other.
    `bare_features`: WebKit features the bare view turns on (+NAME) or off (-NAME)."""
    bare = os.path.join(build, "bench", "bare-view")
    features = tuple(f"--feature={f}" for f in bare_features)
    runs = {
        "host": lambda: board_in_webkit(os.path.join(build, "velmoor-overlay"), (), harness.APP_NAME, options,
                                        os.path.join(work, "host")),
        "bare": lambda: board_in_webkit(bare, features, BARE_VIEW_NAME, options, os.path.join(work, "bare"), url),
        "bare-clear": lambda: board_in_webkit(bare, ("--transparent", *features), BARE_VIEW_NAME, options,
                                              os.path.join(work, "bare-clear"), url),
        "chromium": lambda: board_in_chromium(options),
    }
    results = {}
    for program in programs:
        log(f"board {options['width']}x{options['height']} in {PROGRAMS[program]}")
        results[program] = runs[program]()
        report_stalls(program, results[program])
    cells = {r["cells"] for r in results.values()}
    if len(cells) != 1:
        raise RuntimeError("the programs drew different boards: " +
                           ", ".join(f"{p} {r['cells']} cells" for p, r in results.items()))
    return results


def report_stalls(program, result):
    """Logs every update slower than STALL_MS with its place in the run (the time into the
    program's run and the wall clock, to be laid beside other logs of the same run) and,
    for the WebKitGTK programs, where the time went meanwhile: the milliseconds the busiest
    processes' threads ran and waited for a CPU. Waiting for a CPU is the machine's load;
    neither running nor waiting, a freeze."""
    for kind in ("calibration", "idle", *KINDS):
        for m in result.get(kind, []):
            if m["paint"] > STALL_MS:
                into = m["at"] / 1000 - result["started"]
                busiest = sorted(m.get("spent", {}).items(), key=lambda item: -sum(item[1]))[:3]
                spent = "; ".join(f"{name} ran {ran:,.0f} ms, waited for a CPU {waited:,.0f} ms"
                                  for name, (ran, waited) in busiest)
                log(f"slow update in {PROGRAMS[program]}: {kind} {m['paint']:,.0f} ms (script {m['script']:.1f} ms), "
                    f"{into:.1f} s into the run, at {time.strftime('%H:%M:%S', time.localtime(m['at'] / 1000))}"
                    + (f"; {spent}" if spent else ""))


def paints(result, *kinds):
    return [m["paint"] for kind in kinds for m in result[kind]] if result else []


def scripts(result, kind):
    return [m["script"] for m in result[kind]] if result else []


def quantile(values, q):
    """The nearest-rank quantile: the smallest sample with at least q of all at or below it."""
    if not values:
        return None
    ordered = sorted(values)
    return ordered[max(0, math.ceil(q * len(ordered)) - 1)]


def p95(values):
    return quantile(values, 0.95)


def slow_share(values):
    """Per cent of the updates slower than two frames."""
    return 100 * sum(v > TWO_FRAMES_MS for v in values) / len(values) if values else None


def worst(values):
    return max(values) if values else None


def compare(value, baseline, test):
    return None if value is None or baseline is None else test(value, baseline)


def at_most(limit):
    return lambda value: None if value is None else value <= limit


def save_samples(samples_dir, name, results):
    if samples_dir:
        os.makedirs(samples_dir, exist_ok=True)
        with open(os.path.join(samples_dir, f"{name}-{time.strftime('%Y%m%d-%H%M%S')}.json"), "w") as f:
            json.dump(results, f)


def bench_board(build, table, quick, scales=SCALES, programs=tuple(PROGRAMS), samples_dir=None, bare_features=()):
    work = tempfile.mkdtemp(prefix="velmoor-bench-board-")
    script_medians = {}
    try:
        with LoopbackServer(os.path.join(ROOT, "dist")) as server:
            for label, width, height, tile, west, frames, calibration_ms in scales:
                options = probe_options(width, height, tile, west, quick, width > 2000)
                results = measure_board(build, options, programs, os.path.join(work, str(width)), server.url,
                                        bare_features)
                save_samples(samples_dir, f"board-{width}", results)
                host, chrome, bare = results.get("host"), results.get("chromium"), results.get("bare-clear")
                title = f"board {next(iter(results.values()))['cells']:,} cells"
                if host:
                    add_host_rows(table, title, host, chrome, bare, frames, calibration_ms, width > 2000,
                                  script_medians)
                for program in ("host", "bare", "bare-clear"):
                    if program in results:
                        add_change_rows(table, f"{title}, changes in {PROGRAMS[program]}", results[program], chrome,
                                        program == "host", width < 2000)
        if len(scales) == 2:
            for kind, (small, large) in script_medians.items():
                # WebKit's clock ticks in whole milliseconds: allow two ticks besides 50 %.
                table.add(f"board script growth 76,729 vs 5,476 cells: {kind}", large, small,
                          "ms (base: 5,476 cells)", "<= 1.5 x + 2 ms", large <= small * 1.5 + 2)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def add_host_rows(table, title, host, chrome, bare, frames, calibration_ms, big, script_medians):
    """Each kind of update in the host, against Chromium (and its p95 against the bare view)."""
    cal, cal_base = paints(host, "calibration"), paints(chrome, "calibration")
    table.add(f"{title}: calibration, median", median(cal), median(cal_base), "ms (base: Chromium)",
              f"<= {calibration_ms} ms", median(cal) <= calibration_ms)
    table.add(f"{title}: calibration, p95", p95(cal), p95(cal_base), "ms (base: Chromium)",
              f"<= {calibration_ms} ms", p95(cal) <= calibration_ms)
    budget = frames * FRAME_MS
    # A frame with nothing to paint: the engine's own wait, under every update.
    idle, idle_base = median(paints(host, "idle")), median(paints(chrome, "idle"))
    table.add(f"{title}: idle frame (no change), median", idle, idle_base, "ms (base: Chromium)")
    for kind in KINDS:
        value, base = paints(host, kind), paints(chrome, kind)
        table.add(f"{title}: {kind}, median", median(value), median(base), "ms (base: Chromium)",
                  f"<= {budget:.1f} ms", median(value) <= budget)
        if kind in CHANGES and big:
            # At the large size the goal is Chromium's tail, measured in the same run.
            table.add(f"{title}: {kind}, p95", p95(value), p95(base), "ms (base: Chromium)", "ratio <= 1",
                      compare(p95(value), p95(base), lambda v, b: v <= b))
        else:
            limit = TWO_FRAMES_MS if kind in CHANGES else budget
            table.add(f"{title}: {kind}, p95", p95(value), p95(base), "ms (base: Chromium)",
                      f"<= {limit:.1f} ms", p95(value) <= limit)
        table.add(f"{title}: {kind}, p95 against the bare view", p95(value), p95(paints(bare, kind)),
                  "ms (base: bare view, see-through)")
        table.add(f"{title}: {kind}, median beyond an idle frame", median(value) - idle,
                  compare(median(base), idle_base, lambda b, i: b - i), "ms (base: Chromium)")
        script_medians.setdefault(kind, []).append(median(scripts(host, kind)))
        table.add(f"{title}: {kind}, script median", median(scripts(host, kind)),
                  median(scripts(chrome, kind)), "ms (base: Chromium)")


def add_change_rows(table, title, result, chrome, is_host, small):
    """The four change kinds together in one program: median, p95, share slower than two
    frames and the worst, against the same in Chromium. The targets are the host's."""
    value, base = paints(result, *CHANGES), paints(chrome, *CHANGES)
    table.add(f"{title}: median", median(value), median(base), "ms (base: Chromium)")
    table.add(f"{title}: p95", p95(value), p95(base), "ms (base: Chromium)")
    share_target = is_host and small
    table.add(f"{title}: slower than two frames", slow_share(value), slow_share(base), "% (base: Chromium)",
              "<= 5 %" if share_target else None, at_most(5)(slow_share(value)) if share_target else None)
    table.add(f"{title}: worst", worst(value), worst(base), "ms (base: Chromium)",
              f"<= {STALL_MS} ms" if is_host else None, at_most(STALL_MS)(worst(value)) if is_host else None)


def bench_board_soak(build, table, quick, scales=SCALES, changes=500, samples_dir=None, bare_features=()):
    """A long series of changes at each size, in the host and the see-through bare view:
    the worst update, p99 and the share slower than two frames, host against bare view."""
    work = tempfile.mkdtemp(prefix="velmoor-bench-soak-")
    try:
        with LoopbackServer(os.path.join(ROOT, "dist")) as server:
            for label, width, height, tile, west, frames, calibration_ms in scales:
                per_kind = math.ceil(changes / len(CHANGES))
                options = probe_options(width, height, tile, west, quick, width > 2000, per_kind)
                results = measure_board(build, options, ("host", "bare-clear"), os.path.join(work, str(width)),
                                        server.url, bare_features)
                save_samples(samples_dir, f"soak-{width}", results)
                host, bare = paints(results["host"], *CHANGES), paints(results["bare-clear"], *CHANGES)
                title = f"soak {results['host']['cells']:,} cells, {len(host):,} changes in the host"
                unit = "ms (base: bare view, see-through)"
                table.add(f"{title}: worst", worst(host), worst(bare), unit, f"<= {STALL_MS} ms",
                          at_most(STALL_MS)(worst(host)))
                table.add(f"{title}: p99", quantile(host, 0.99), quantile(bare, 0.99), unit)
                table.add(f"{title}: slower than two frames", slow_share(host), slow_share(bare),
                          "% (base: bare view, see-through)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


SECTIONS = {"hook": bench_hook, "assets": bench_assets, "startup": bench_startup, "board": bench_board}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the build folder (holds velmoor-overlay and bench/)")
    parser.add_argument("--quick", action="store_true", help="few repetitions: for trying the scripts out")
    parser.add_argument("--only", default=",".join(SECTIONS), help="comma-separated sections to run")
    parser.add_argument("--json", help="also write the rows to this file")
    parser.add_argument("--cells", help="board and soak: only the scale with this many cells (5476 or 76729)")
    parser.add_argument("--programs", default=",".join(PROGRAMS),
                        help="board section: comma-separated programs to measure (" + ", ".join(PROGRAMS) + ")")
    parser.add_argument("--soak", action="store_true",
                        help="instead of the sections: a long series of board changes in the host and the bare view")
    parser.add_argument("--soak-changes", type=int, default=500, help="soak: changes at each size (default 500)")
    parser.add_argument("--samples", help="board and soak: also write every update's timings to this folder")
    parser.add_argument("--bare-feature", action="append", default=[], metavar="[+|-]NAME",
                        help="board and soak: a WebKit feature the bare view turns on (+) or off (-), to see what "
                             "an engine setting would give before the host takes it; may be repeated")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    scales = [s for s in SCALES if not args.cells or s[0].replace(",", "") == args.cells]
    programs = [p for p in args.programs.split(",") if p]
    unknown = [p for p in programs if p not in PROGRAMS]
    if not scales or unknown:
        parser.error(f"no board scale of {args.cells} cells" if not scales else f"unknown programs: {unknown}")
    table = Table()
    failures = []
    sections = {**SECTIONS,
                "board": lambda b, t, q: bench_board(b, t, q, scales, programs, args.samples, args.bare_feature),
                "soak": lambda b, t, q: bench_board_soak(b, t, q, scales, args.soak_changes, args.samples,
                                                         args.bare_feature)}
    for name in ["soak"] if args.soak else args.only.split(","):
        log(f"{name}...")
        try:
            sections[name](build, table, args.quick)
        except Exception as e:  # one broken section must not hide the others' figures
            failures.append(f"{name}: {e}")
            log(f"{name} failed: {e}")
    print()
    table.print()
    if args.json:
        with open(args.json, "w") as f:
            json.dump([dict(zip(("figure", "value", "baseline", "ratio", "unit", "target", "met"), r[:7]))
                       for r in table.rows], f, indent=1)
    for failure in failures:
        print(f"not measured: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Runs every benchmark and prints one table: figure, value, baseline, ratio, target.

    bench/run.py --build BUILD_DIR [--quick] [--only hook,assets,startup,board]

Each figure is measured side by side with its baseline in the same run (the
machines are shared and noisy, so a ratio means more than an absolute time):
  hook     the mouse hook per event (Google Benchmark) against passing an event on
  assets   answering each embedded page file against reading it from dist/
  startup  the host against WebKitGTK's MiniBrowser showing the same page on loopback
  board    the board at scale in the host (WebKitGTK) against Chromium
Nothing is asserted: the "met" column only compares a value with its target.
"""
import argparse
import functools
import http.server
import json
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


def p95(values):
    if not values:
        return None
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, int(round(0.95 * len(ordered) + 0.5)) - 1))]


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
    floor = times["BM_pass_on_only"]
    table.add("hook: non-matching move, per event", times["BM_non_matching_move"], floor, "ns (base: pass-on only)")
    table.add("hook: non-matching press (other button)", times["BM_non_matching_press"], floor, "ns (base: pass-on only)")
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


def probe_options(width, height, tile, west, quick, big):
    reps = {"calibration": 2 if quick else (4 if big else 10), "hover": 6 if quick else 40, "change": 3 if quick else 20}
    return {"width": width, "height": height, "tile": tile, "westX": west[0], "westY": west[1], "reps": reps, "seed": 7}


def board_in_host(build, options, artifacts):
    os.makedirs(artifacts, exist_ok=True)
    display = start_display(options["width"], options["height"], artifacts)
    session = None
    try:
        user = harness.UserDirs(os.path.join(artifacts, "user"))
        env = user.apply(display.env())
        session = harness.DrivenHost(os.path.join(build, "velmoor-overlay"), env,
                                     os.path.join(artifacts, "webdriver.log"))
        session.driver.set_script_timeout(1800)
        session.wait_for_page()
        with open(os.path.join(HERE, "board_probe.js")) as f:
            probe = f.read()
        result = session.async_script(
            probe + "\nwindow.velmoorBoardBench(arguments[0]).then(done, (e) => done({error: String(e && e.stack || e)}));",
            options)
        if "error" in result:
            raise RuntimeError("board probe in the host: " + result["error"])
        return result
    finally:
        if session is not None:
            try:
                session.quit()
            except Exception:
                pass
        display.stop()


def board_in_chromium(options):
    run = subprocess.run(["node", os.path.join(HERE, "board_chromium.mjs"), "--dist", os.path.join(ROOT, "dist"),
                          "--options", json.dumps(options)], capture_output=True, text=True, timeout=1800)
    if run.returncode != 0:
        raise RuntimeError("board probe in Chromium: " + run.stderr.strip()[-2000:])
    return json.loads(run.stdout.strip().splitlines()[-1])


def bench_board(build, table, quick, scales=SCALES):
    work = tempfile.mkdtemp(prefix="velmoor-bench-board-")
    script_medians = {}
    try:
        for label, width, height, tile, west, frames, calibration_ms in scales:
            options = probe_options(width, height, tile, west, quick, width > 2000)
            log(f"board at {label} cells in the host")
            host = board_in_host(build, options, os.path.join(work, f"host-{width}"))
            log(f"board at {label} cells in Chromium")
            chrome = board_in_chromium(options)
            if host["cells"] != chrome["cells"]:
                raise RuntimeError(f"the host drew {host['cells']} cells, Chromium {chrome['cells']}")
            title = f"board {host['cells']:,} cells"

            def paints(result, kind):
                return [m["paint"] for m in result[kind]]

            def scripts(result, kind):
                return [m["script"] for m in result[kind]]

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
                table.add(f"{title}: {kind}, p95", p95(value), p95(base), "ms (base: Chromium)",
                          f"<= {budget:.1f} ms", p95(value) <= budget)
                table.add(f"{title}: {kind}, median beyond an idle frame", median(value) - idle,
                          median(base) - idle_base, "ms (base: Chromium)")
                script_medians.setdefault(kind, []).append(median(scripts(host, kind)))
                table.add(f"{title}: {kind}, script median", median(scripts(host, kind)),
                          median(scripts(chrome, kind)), "ms (base: Chromium)")
        if len(scales) == 2:
            for kind, (small, large) in script_medians.items():
                # WebKit's clock ticks in whole milliseconds: allow two ticks besides 50 %.
                table.add(f"board script growth 76,729 vs 5,476 cells: {kind}", large, small,
                          "ms (base: 5,476 cells)", "<= 1.5 x + 2 ms", large <= small * 1.5 + 2)
    finally:
        shutil.rmtree(work, ignore_errors=True)


SECTIONS = {"hook": bench_hook, "assets": bench_assets, "startup": bench_startup, "board": bench_board}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the build folder (holds velmoor-overlay and bench/)")
    parser.add_argument("--quick", action="store_true", help="few repetitions: for trying the scripts out")
    parser.add_argument("--only", default=",".join(SECTIONS), help="comma-separated sections to run")
    parser.add_argument("--json", help="also write the rows to this file")
    parser.add_argument("--cells", help="board section: only the scale with this many cells (5476 or 76729)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    table = Table()
    failures = []
    for name in args.only.split(","):
        log(f"{name}...")
        try:
            if name == "board" and args.cells:
                scales = [s for s in SCALES if s[0].replace(",", "") == args.cells]
                if not scales:
                    raise ValueError(f"no board scale of {args.cells} cells")
                bench_board(build, table, args.quick, scales)
            else:
                SECTIONS[name](build, table, args.quick)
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

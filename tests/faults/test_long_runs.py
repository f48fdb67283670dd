#!/usr/bin/env python3
"""Long use of the real host under Xvfb: toggles by the key chord, side-button
presses through XTest with the hook watching, and calibrate/clear cycles through
the page. At the end the window still toggles, and the host's memory (RSS of the
UI process, PSS summed over its processes) is within 10 % of its value after the
first hundred iterations. The figures are printed; only the bound is asserted.

Sizes: scaled down by default; VELMOOR_SOAK=1 (make soak) runs the full ones.
The memory bound is asserted at full size only: in the scaled-down runs a few
dozen iterations sit within the web process's garbage-collection swings (one
calibration allocates monitor-sized buffers), so there the figures are printed
and the checks are that the host survives and the window still toggles.

Both readings are taken once the memory has settled. Under a burst of presses the
web process's anonymous memory swings by up to 10 MB with its garbage collection
and only gives the garbage back in the seconds after the burst; a reading taken
in the middle of that measures the timing of the last collection, not what the
host keeps. Sampled every 2,000 of 100,000 presses, the web process's anonymous
memory rose from 118 to about 130 MB over the first ten thousand and then stayed
level (130 to 139 MB, no trend; 125 MB after a minute's rest); with the events
going to a listener that changes no window it stayed at 128 MB over 30,000. That
is the engine's code and heap reaching their working size, not memory kept per
press: a leak per event would show as a slope, and settling does not hide one,
as kept memory does not go back. Key-chord toggles alone stay level too (126 to
131 MB over 8,000). Run the long runs one at a time, as make soak does: run
beside the other two on a loaded machine, the chord run's web process went up
and down by 25 MB every few minutes (garbage until the engine's next full
collection, which a few idle seconds did not bring) and ended at a top: PSS 1.154."""
import json
import os
import time
import unittest

import harness
from harness import TITLE, wait_until

FULL = os.environ.get("VELMOOR_SOAK") == "1"
CHORD_TOGGLES = 10_000 if FULL else 300
SIDE_PRESSES = 100_000 if FULL else 3_000
CALIBRATIONS = 1_000 if FULL else 30
TRIGGER_KEY = "kestrava.overlayToggleTrigger"
HOST_PROGRAMS = {"velmoor-overlay", "WebKitWebProcess", "WebKitNetworkProcess"}
BOUND = 1.10
# Settled memory: SETTLE_READINGS readings SETTLE_STEP seconds apart within SETTLE_SPREAD.
SETTLE_STEP = 5
SETTLE_READINGS = 3
SETTLE_SPREAD = 0.005
SETTLE_LIMIT = 120


def _read(path):
    with open(path, "rb") as f:
        return f.read()


def _kib(text, field):
    for line in text.splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return 0


def baseline_at(iterations):
    """The iteration after which memory is first measured: the hundredth, or a
    third of the way in a scaled-down run."""
    return min(100, iterations // 3)


class LongRun(harness.HostTestCase):
    def host_processes(self):
        """Pid and program of the host and its web and network processes."""
        entry = f"XDG_DATA_HOME={self.user.data}".encode()
        found = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                if entry not in _read(f"/proc/{pid}/environ").split(b"\0"):
                    continue
                program = os.path.basename(_read(f"/proc/{pid}/cmdline").split(b"\0")[0]).decode()
            except OSError:
                continue
            if program in HOST_PROGRAMS:
                found.append((int(pid), program))
        return found

    def memory(self):
        """RSS of the UI process, and PSS summed over the host's processes, in KiB,
        once settled: read every few seconds until SETTLE_READINGS readings in a row
        lie within SETTLE_SPREAD of each other (WebKit frees the buffers of a larger
        window, and the web process's garbage, seconds after the last activity).
        Gives the last reading; after SETTLE_LIMIT seconds, the last one taken."""
        readings = []
        deadline = time.monotonic() + SETTLE_LIMIT
        while True:
            time.sleep(SETTLE_STEP)
            readings = (readings + [self.reading()])[-SETTLE_READINGS:]
            pss = [r[1] for r in readings]
            if len(pss) == SETTLE_READINGS and max(pss) <= min(pss) * (1 + SETTLE_SPREAD):
                return readings[-1]
            if time.monotonic() > deadline:
                print(f"memory still moving after {SETTLE_LIMIT} s: PSS {pss} KiB", flush=True)
                return readings[-1]

    def reading(self):
        """One reading, as memory() gives it.

        The summed PSS counts anonymous and shared memory, where a leak would
        show: the file-backed part moves with what other programs on the machine
        map (the tests run in parallel), so it is printed but not bounded."""
        rss = pss = 0
        each = {}
        for pid, program in self.host_processes():
            try:
                if program == "velmoor-overlay":
                    rss = _kib(_read(f"/proc/{pid}/status").decode(), "VmRSS")
                rollup = _read(f"/proc/{pid}/smaps_rollup").decode()
                each[program] = {f: _kib(rollup, f) for f in ("Pss", "Pss_Anon", "Pss_Shmem")}
                pss += _kib(rollup, "Pss_Anon") + _kib(rollup, "Pss_Shmem")
            except OSError:
                continue
        return rss, pss, each

    def check_memory(self, what, iterations, first, last):
        print(f"{what}: {iterations} iterations; after {baseline_at(iterations)}: RSS {first[0]} KiB, PSS (anonymous and shared) {first[1]} KiB; "
              f"at the end RSS {last[0]} KiB ({last[0] / first[0]:.3f}), PSS {last[1]} KiB ({last[1] / first[1]:.3f}); "
              f"whole PSS by process {first[2]} -> {last[2]}", flush=True)
        if not FULL:
            return
        self.assertLessEqual(last[0], first[0] * BOUND, f"{what}: the UI process's RSS grew by more than 10 %")
        self.assertLessEqual(last[1], first[1] * BOUND, f"{what}: the host's PSS grew by more than 10 %")

    def viewable(self):
        # The window manager replaces the frame of a window that is shown again; a
        # query racing with that fails with BadWindow, and the next one sees the new frame.
        for attempt in range(5):
            try:
                return self.display.window_info(self.wid)["map_state"] == "IsViewable"
            except AssertionError:
                if attempt == 4:
                    raise
                time.sleep(0.1)

    def settled(self, seconds=2.0):
        """Waits until the window's state has not changed for `seconds`; gives it."""
        state, since = self.viewable(), time.monotonic()
        while time.monotonic() - since < seconds:
            time.sleep(0.2)
            now = self.viewable()
            if now != state:
                state, since = now, time.monotonic()
        return state

    def chord_toggle(self):
        was = self.viewable()
        self.display.key("ctrl+shift+h")
        wait_until(lambda: self.viewable() != was, 15, interval=0.02, what="the chord to toggle the window")

    def start_host(self):
        host = self.start_plain()
        self.wid = self.display.find_window(TITLE)
        wait_until(lambda: self.display.bright_pixels(self.wid) > 2000, 60, what="the page to draw")
        return host

    def test_toggles_by_the_key_chord(self):
        host = self.start_host()
        # The page registers the chord once it has loaded: the first toggle may take a few presses.
        wait_until(lambda: (self.display.key("ctrl+shift+h"), time.sleep(1), not self.viewable())[2], 60,
                   interval=0, what="the chord registered")
        first = None
        for i in range(1, CHORD_TOGGLES + 1):
            self.chord_toggle()
            if i == baseline_at(CHORD_TOGGLES):
                first = self.memory()
        last = self.memory()
        self.chord_toggle()
        self.chord_toggle()
        self.assertIsNone(host.proc.poll())
        self.check_memory("key chord toggles", CHORD_TOGGLES, first, last)

    def test_side_button_presses_with_the_hook_watching(self):
        # The back button as the stored trigger, as if the user had captured it.
        session = self.start_driven()
        session.wait_for_page()
        session.script("localStorage.setItem(arguments[0], arguments[1])", TRIGGER_KEY,
                       json.dumps({"kind": "mouse", "button": 1}, separators=(",", ":")))
        session.quit()

        host = self.start_host()
        # Away from the window, so the presses reach the desktop, not the page.
        self.display.run(["xdotool", "mousemove", "--sync", str(self.display.width - 5),
                          str(self.display.height - 5)])
        wait_until(lambda: (self.display.run(["xdotool", "click", "8"]), time.sleep(1), not self.viewable())[2],
                   60, interval=0, what="the back button to hide the window")
        batch = 100
        first = None
        for done in range(batch, SIDE_PRESSES + 1, batch):
            self.display.run(["xdotool", "click", "--repeat", str(batch), "--delay", "2", "8"], timeout=120)
            if done == batch:
                self.settled()
                first = self.memory()
        state = self.settled(3.0)
        last = self.memory()
        self.display.run(["xdotool", "click", "8"])
        wait_until(lambda: self.viewable() != state, 15, what="one more press to toggle the window")
        self.assertIsNone(host.proc.poll())
        self.check_memory("side-button presses", SIDE_PRESSES, first, last)

    def test_calibrate_and_clear_cycles(self):
        session = self.start_driven()
        session.wait_for_page()
        self.wid = self.display.find_window(TITLE)

        def centre_of_button(text):
            """Where a button of the page is, inside the window (read once per form)."""
            return wait_until(lambda: session.script(
                "const b = [...document.querySelectorAll('button')].find(b => b.textContent.includes(arguments[0]));"
                "if (!b) return null; const r = b.getBoundingClientRect();"
                "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];", text), 15, what=text)

        def click(x, y):
            self.display.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"])

        def geometry():
            i = self.display.window_info(self.wid)
            return i["x"], i["y"], i["width"], i["height"]

        # The cycles themselves are the user's clicks alone: WebDriver keeps alive what
        # it hands out, and a busy machine can make it drop the session.
        calibrate = restore = None
        first = None
        for i in range(1, CALIBRATIONS + 1):
            calibrate = calibrate or centre_of_button("Calibrer la taille des cases")
            x, y, _, _ = geometry()
            click(x + calibrate[0], y + calibrate[1])
            wait_until(lambda: geometry() == (0, 0, self.display.width, self.display.height), 15, what="the overlay")
            time.sleep(0.3)
            for tip in (600, 660):
                click(tip, 400)
                time.sleep(0.2)
            # The way back is only offered once calibrated.
            restore = restore or centre_of_button("Revenir à la grille standalone")
            wait_until(lambda: (click(*restore), time.sleep(0.5), geometry()[2:] == (420, 560))[2], 15, interval=0,
                       what="the calibrated overlay to go back to the standalone window")
            if i == baseline_at(CALIBRATIONS):
                first = self.memory()
        last = self.memory()
        self.display.key("ctrl+shift+h")
        wait_until(lambda: not self.viewable(), 15, what="the chord to hide the window at the end")
        self.check_memory("calibrate/clear cycles", CALIBRATIONS, first, last)

if __name__ == "__main__":
    unittest.main(verbosity=2)

"""Two faults a careful user finds, on the real window under a window manager:
a refused calibration pair must not leave its west tip behind for the next click,
and trigger presses a few milliseconds apart must each toggle the window once.
The user's clicks, presses and side buttons are real X input (xdotool)."""
import os
import subprocess
import time
import unittest

from selenium.webdriver.common.by import By

import harness
from harness import TITLE, wait_until

SCREEN = (1280, 800)
DEFAULT_CHORD = "CommandOrControl+Shift+H"
BACK_LABEL = "Bouton latéral arrière (souris)"
REFUSED_TEXT = "Cases trop petites : recommence la calibration avec une case plus grande."


class StructureWatch:
    """The times a window is unmapped (hidden) and mapped (shown), from xev on its structure events."""

    def __init__(self, test, wid):
        self.log_path = os.path.join(test.artifacts, f"structure-{time.monotonic_ns()}.log")
        self._log = open(self.log_path, "w")
        self.proc = subprocess.Popen(["xev", "-id", str(wid), "-event", "structure"],
                                     env=test.display.env(), stdout=self._log, stderr=subprocess.STDOUT)
        test.addCleanup(self.stop)
        time.sleep(0.5)  # xev has selected the events once it has started

    def stop(self):
        harness._stop(self.proc)
        self._log.close()

    def counts(self):
        """(unmaps, maps) seen so far."""
        with open(self.log_path) as f:
            text = f.read()
        return text.count("UnmapNotify event"), text.count("MapNotify event")


class UserTestCase(harness.HostTestCase):
    screen = SCREEN

    def start(self):
        session = self.start_driven()
        session.wait_for_page()
        self.wid = self.display.find_window(TITLE)
        return session

    def click_at(self, x, y, button=1):
        self.display.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button)])

    def click_element(self, session, element):
        """A real click in the middle of a page element, at its place on the screen."""
        origin = self.display.window_info(self.wid)
        r = session.script("const r = arguments[0].getBoundingClientRect(); return [r.x, r.y, r.width, r.height];",
                           element)
        self.click_at(origin["x"] + int(r[0] + r[2] / 2), origin["y"] + int(r[1] + r[3] / 2))

    def click_button(self, session, text):
        self.click_element(session, session.driver.find_element(
            By.XPATH, f"//button[contains(normalize-space(.), '{text}')]"))

    def viewable(self):
        return self.display.window_info(self.wid)["map_state"] == "IsViewable"


class RefusedCalibration(UserTestCase):
    def test_after_a_refused_pair_the_next_two_clicks_make_the_grid(self):
        session = self.start()
        self.click_button(session, "Calibrer la taille des cases")
        wait_until(lambda: self.geometry() == (0, 0, *SCREEN), 20, what="the overlay over the whole monitor")
        # The page measures its container again once the window has its new size.
        wait_until(lambda: session.script(
            "const r = document.querySelector('[data-board-container]').getBoundingClientRect();"
            "return [r.x, r.y, r.width, r.height];") == [0, 0, *SCREEN], 20, what="the page to fill the overlay")

        # An east tip one pixel from the west tip: a tile too small to cover the screen with.
        self.click_at(600, 400)
        wait_until(lambda: self.page_state(session)["westTip"], 10, what="the west tip's marker")
        self.click_at(601, 400)
        wait_until(lambda: self.page_state(session)["refusal"], 10, what="the refusal line")
        self.assertEqual(self.page_state(session), {
            "refusal": REFUSED_TEXT, "prompt": "Clique la pointe OUEST d'une case", "westTip": False,
            "debug": None, "calibrating": True,
        }, "the refused pair is forgotten: the page asks for a west tip, as the red line says")

        # A new cell, 60 px wide, away from the first west tip.
        time.sleep(0.6)  # not a double click with the refused pair
        self.click_at(300, 300)
        wait_until(lambda: self.page_state(session)["westTip"], 10, what="the new west tip's marker")
        state = self.page_state(session)
        self.assertEqual((state["refusal"], state["prompt"]), (None, "Clique la pointe EST de la même case"))
        self.click_at(360, 300)
        debug = wait_until(lambda: self.page_state(session)["debug"], 10, what="the calibration")
        self.assertIn("case calibrée : 60×30", debug)
        self.assertEqual(self.page_state(session)["refusal"], None)
        # The calibrated cell is drawn between the last two clicks, 60 x 30.
        points = session.script("return document.querySelector('polygon[data-cell=\"20,7\"]')?.getAttribute('points')")
        self.assertIsNotNone(points, "the calibrated cell is drawn")
        corners = [tuple(float(v) for v in p.split(",")) for p in points.split()]
        self.assertEqual(corners, [(330, 285), (360, 300), (330, 315), (300, 300)])
        self.display.screenshot(os.path.join(self.artifacts, "calibrated.png"))

    def geometry(self):
        i = self.display.window_info(self.wid)
        return i["x"], i["y"], i["width"], i["height"]

    @staticmethod
    def page_state(session):
        """What the user sees of the calibration: the red line, the prompt, the west tip's
        marker, the debug line, and whether the page still takes calibration clicks."""
        return session.script("""
            const text = (s) => document.querySelector(s)?.textContent.trim() ?? null;
            const prompt = [...document.querySelectorAll('[data-bar=control] span')]
                .map((e) => e.textContent.trim()).find((t) => t.startsWith('Clique la pointe')) ?? null;
            return {refusal: text('[data-refusal]'), prompt, debug: text('[data-debug]'),
                    westTip: !!document.querySelector('[data-layer=west-tip]'),
                    calibrating: !!document.querySelector('[data-calibration]')};""")


class QuickPresses(UserTestCase):
    """Presses of the trigger 5 ms apart: each one toggles the window once, in order."""

    # Presses, then the hides and shows they make and whether the window ends visible.
    CASES = ((2, (1, 1), True), (3, (2, 1), False))

    def test_the_key_chord(self):
        session = self.start()
        wait_until(lambda: session.invoke("global_shortcut.is_registered", {"shortcut": DEFAULT_CHORD})
                   == {"ok": True}, 20, what="the default chord registered")
        self.check_quick_presses(
            lambda n: self.display.run(["xdotool", "key", "--delay", "5", *["ctrl+shift+h"] * n]))

    def test_a_side_button(self):
        session = self.start()
        self.click_element(session, session.driver.find_element(By.CSS_SELECTOR, "[data-trigger-button]"))
        wait_until(lambda: session.script("return !!document.querySelector('[data-capture-prompt]')"), 10,
                   what="the capture prompt")
        info = self.display.window_info(self.wid)
        self.click_at(info["x"] + 210, info["y"] + 330, button=8)  # over the board
        wait_until(lambda: session.script("return document.querySelector('[data-trigger-button]').textContent")
                   == BACK_LABEL, 10, what="the back button as the trigger")
        self.display.run(["xdotool", "mousemove", "--sync", "1200", "760"])  # over the desktop, off the window
        self.check_quick_presses(
            lambda n: self.display.run(["xdotool", "click", "--repeat", str(n), "--delay", "5", "8"]))

    def check_quick_presses(self, press):
        for n, toggles, ends_visible in self.CASES:
            with self.subTest(presses=n):
                self.assertTrue(self.viewable(), "each case starts with the window shown")
                watch = StructureWatch(self, self.wid)
                press(n)
                seen = self.settled(watch)
                self.assertEqual((seen, self.viewable()), (toggles, ends_visible),
                                 "(hides, shows) and whether the window ends shown")
                if not ends_visible:
                    press(1)
                    wait_until(self.viewable, 15, what="one more press to show the window")

    @staticmethod
    def settled(watch, quiet=1.5, timeout=15):
        """The watch's counts once they have stopped changing for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        last, since = watch.counts(), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.1)
            now = watch.counts()
            if now != last:
                last, since = now, time.monotonic()
            elif now != (0, 0) and time.monotonic() - since >= quiet:
                break
        return last


if __name__ == "__main__":
    unittest.main()

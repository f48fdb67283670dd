"""The Win32 window `main` on two monitors under wine (Xorg with the dummy driver,
harness.TwoMonitorDisplay), driven through the router as the page drives it
(page_driver.exe): the overlay put on the second monitor, at a non-zero origin, and
back on the primary; once with the second monitor right of the primary and once left
of it, where Windows coordinates are negative. Where that X server cannot run the tests
are skipped saying why (status 77, CTest's "skipped"); under CI=true they fail.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import harness  # noqa: E402
from test_window import NO_LIMITS, WindowTestCase, at, physical  # noqa: E402

WIDTH, HEIGHT = harness.TwoMonitorDisplay.MONITOR


class TwoMonitors:
    """The test for one layout; `second` places the second monitor, `origin` is its x
    under wine (the primary is at 0,0 there)."""
    second = None
    origin = None

    def make_display(self):
        return harness.TwoMonitorDisplay(log_dir=harness.ARTIFACTS, second=self.second)

    def setUp(self):
        reason = harness.TwoMonitorDisplay.unavailable()
        if reason:
            if os.environ.get("CI") == "true":
                self.fail(f"two monitors need Xorg's dummy driver: {reason}; CI=true: this test must run")
            self.skipTest(f"two monitors need Xorg's dummy driver: {reason}")
        super().setUp()

    def monitor_at(self, x):
        return {"x": x, "y": 0}, {"width": WIDTH, "height": HEIGHT}

    def enter_overlay_over(self, x):
        """The page's overlay sequence on the monitor at `x`, where the window is."""
        self.assertEqual(self.driver.call("window.current_monitor")["position"], {"x": x, "y": 0})
        self.assertIsNone(self.driver.call("window.set_size_constraints", **NO_LIMITS))
        self.assertIsNone(self.driver.call("window.set_size", **physical(WIDTH, HEIGHT)))
        self.assertIsNone(self.driver.call("window.set_position", **at(x, 0)))
        # Under wine a move still on its way to X when the frame goes comes back late
        # and puts the window at its old client position (seen left of the primary).
        self.placed_by_x()
        self.assertIsNone(self.driver.call("window.set_decorations", value=False))
        self.assertIsNone(self.driver.call("window.set_resizable", value=False))
        self.assertIsNone(self.driver.call("window.set_always_on_top", value=True))
        self.assert_overlay_over(x)

    def assert_overlay_over(self, x):
        """The overlay form over the monitor at `x`, from inside and from the X side."""
        self.settled_client(WIDTH, HEIGHT)
        overlay = {"x": x, "y": 0, "width": WIDTH, "height": HEIGHT}
        harness.wait_until(lambda: self.driver.win32()["outer"] == overlay, timeout=10,
                           what=f"the window over the monitor at {x},0, not {self.driver.win32()['outer']}")
        self.assert_win32(popup=True, topmost=True, minClient={"width": WIDTH, "height": HEIGHT})
        harness.wait_until(lambda: self.x_box() == (self.x_origin + x, 0, WIDTH, HEIGHT), timeout=20,
                           what=f"the X window over that monitor, not {self.x_box()}")

    def test_the_overlay_on_the_second_monitor_and_back(self):
        monitors = self.driver.call("window.available_monitors")
        self.assertCountEqual([(m["position"], m["size"]) for m in monitors],
                              [self.monitor_at(0), self.monitor_at(self.origin)])
        primary = self.driver.call("window.primary_monitor")
        self.assertEqual((primary["position"], primary["size"]), self.monitor_at(0))

        # Onto the second monitor: the page finds it there and covers it.
        self.assertIsNone(self.driver.call("window.set_position", **at(self.origin + 200, 150)))
        self.placed_by_x()
        second = self.driver.call("window.current_monitor")
        self.assertEqual((second["position"], second["size"]), self.monitor_at(self.origin))
        self.enter_overlay_over(self.origin)

        # Hidden and shown, it stays there.
        self.assertIsNone(self.driver.call("window.hide"))
        self.assertIsNone(self.driver.call("window.show"))
        self.assert_overlay_over(self.origin)

        # Back to the standalone form at that monitor's corner, then onto the primary.
        self.enter_standalone()
        self.settled_client(420, 560)
        state = self.assert_win32(caption=True, sizingBorder=True)
        self.assertAlmostEqual(state["outer"]["x"], self.origin, delta=1, msg=f"the window's corner in {state}")
        self.assertEqual(self.driver.call("window.current_monitor")["position"], {"x": self.origin, "y": 0})
        self.assertIsNone(self.driver.call("window.set_position", **at(200, 150)))
        self.placed_by_x()
        self.enter_overlay_over(0)


class SecondMonitorRightOfThePrimary(TwoMonitors, WindowTestCase):
    second = "right-of"
    origin = WIDTH


class SecondMonitorLeftOfThePrimary(TwoMonitors, WindowTestCase):
    second = "left-of"
    origin = -WIDTH
    x_origin = WIDTH  # X has the left monitor at 0 and the primary at 1280


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.skipped and len(result.skipped) == result.testsRun else 0)

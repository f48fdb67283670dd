"""A mouse side button as the toggle trigger, with the real host on a private
display: captured in the page, it hides and shows the window from over another
client's window, which still receives every press."""
import os
import re
import time
import unittest

import harness
from harness import TITLE, wait_until

BACK_LABEL = "Bouton latéral arrière (souris)"
CHOSEN_COLOR = "#38bdf8"
CASTER_COLOR = "#a855f7"


class OtherWindow:
    """Another client's window (xev), logging the button presses it receives."""

    def __init__(self, test):
        self.display = test.display
        self.xev = harness.XevLog(test, "xev", ["-event", "button", "-geometry", "300x300+880+120"], settle=False)
        self.wid = self.display.find_window("Event Tester")

    def presses(self):
        """The buttons of the presses received so far, in order."""
        return [int(b) for b in re.findall(r"ButtonPress event,.*?button (\d+),", self.xev.text(), re.S)]

    def point_at(self):
        self.display.run(["xdotool", "mousemove", "--window", str(self.wid), "150", "150"])


class MapWatch:
    """Counts the times a window is unmapped (hidden), with xev on its structure events."""

    def __init__(self, test, wid):
        self.xev = harness.XevLog(test, "map", ["-id", str(wid), "-event", "structure"])

    def unmaps(self):
        return self.xev.text().count("UnmapNotify event")


class SideButtonCase(harness.HostTestCase):
    """The host under WebDriver, a listener of the side-button event, and trigger capture."""

    def start(self, args=()):
        session = self.start_driven(args=args)
        session.wait_for_page()
        wid = self.display.find_window(TITLE)
        # A listener of our own beside the page's: what the host emitted.
        session.async_script("""
            window.__sideButtonEvents = [];
            const id = window.__shellBridge.registerCallback(e => window.__sideButtonEvents.push(e.payload));
            window.__shellBridge.invoke("event.listen", {event: "mouse-side-button", handler: id}).then(done);""")
        return session, wid

    def click(self, *buttons):
        for b in buttons:
            self.display.run(["xdotool", "click", str(b)])

    def visible(self):
        return bool(self.display.find_windows(TITLE))

    def wait_visible(self, visible, what):
        wait_until(lambda: self.visible() == visible, 15, what=what)

    @staticmethod
    def emitted(session):
        return session.script("return window.__sideButtonEvents")

    @staticmethod
    def trigger_label(session):
        return session.script("return document.querySelector('[data-trigger-button]')?.textContent ?? null")

    def capture(self, session, wid, *, side_button=None, keys=None):
        session.script("document.querySelector('[data-trigger-button]').click()")
        wait_until(lambda: session.script("return !!document.querySelector('[data-capture-prompt]')"), 10,
                   what="the capture prompt")
        if side_button is not None:
            # Over the board, where a left press would choose a cell.
            self.display.run(["xdotool", "mousemove", "--window", str(wid), "210", "330"])
            self.click(side_button)
        else:
            self.display.activate(wid)
            self.display.key(keys)

    def chosen_cells(self, session):
        return session.script(
            "return [...document.querySelectorAll('svg polygon')]"
            ".filter(p => [arguments[0], arguments[1]].includes(p.getAttribute('fill'))).length",
            CHOSEN_COLOR, CASTER_COLOR)


class SideButtonTrigger(SideButtonCase):
    def test_captured_back_button_toggles_the_window_from_over_another_window(self):
        session, wid = self.start()
        other = OtherWindow(self)

        self.capture(session, wid, side_button=8)
        wait_until(lambda: self.trigger_label(session) == BACK_LABEL, 10, what="the back button as the trigger")
        self.assertEqual(self.chosen_cells(session), 0, "the side button acted as a click on a cell")
        self.assertEqual(self.emitted(session), [], "nothing is watched while capturing")

        other.point_at()
        self.click(8)
        self.wait_visible(False, "the back button to hide the window")
        self.click(8)
        self.wait_visible(True, "the back button to show the window again")
        self.assertEqual(self.emitted(session), [1, 1])

        # The forward button is not the trigger: the back press after it is the only
        # one reported, and it toggles once.
        self.click(9, 8)
        self.wait_visible(False, "the back press after a forward press to hide the window")
        self.assertEqual(self.emitted(session), [1, 1, 1])
        self.click(8)
        self.wait_visible(True, "the window to come back")

        # Two presses in quick succession are two reports and two toggles: hidden once,
        # and shown again.
        hidden = MapWatch(self, wid)
        self.display.run(["xdotool", "click", "--repeat", "2", "--delay", "250", "8"])
        wait_until(lambda: len(self.emitted(session)) == 6, 10, what="two more reports")
        wait_until(lambda: hidden.unmaps() == 1 and self.visible(), 15, what="one hide and one show")

        # Every press went on to the window under the pointer as well.
        wait_until(lambda: len(other.presses()) == 7, 10, what="the other window's presses")
        self.assertEqual(other.presses(), [8, 8, 9, 8, 8, 8, 8])

    def test_the_choice_survives_a_restart_and_a_key_chord_replaces_it(self):
        session, wid = self.start()
        self.capture(session, wid, side_button=8)
        wait_until(lambda: self.trigger_label(session) == BACK_LABEL, 10, what="the back button as the trigger")
        session.quit()
        wait_until(lambda: not self.visible(), 15, what="the first run to end")

        session, wid = self.start()
        wait_until(lambda: self.trigger_label(session) == BACK_LABEL, 10, what="the stored trigger after a restart")
        other = OtherWindow(self)
        other.point_at()
        self.click(8)
        self.wait_visible(False, "the stored back button to hide the window")
        self.click(8)
        self.wait_visible(True, "the stored back button to show the window")

        self.capture(session, wid, keys="ctrl+alt+k")
        wait_until(lambda: self.trigger_label(session) == "Ctrl+Alt+K", 10, what="the key chord as the trigger")
        before = self.emitted(session)
        other.point_at()
        self.click(8, 8)
        wait_until(lambda: other.presses()[-2:] == [8, 8], 10, what="the presses to reach the other window")
        time.sleep(1)
        self.assertEqual(self.emitted(session), before, "the host still reports the back button")
        self.assertTrue(self.visible(), "the back button still toggles the window")


class DisplayFromTheCommandLine(SideButtonCase):
    """Started with --display naming another X server than $DISPLAY: the window and
    the side-button watch are both on the server that --display names."""

    def setUp(self):
        super().setUp()
        logs = os.path.join(self.artifacts, "elsewhere")
        os.makedirs(logs, exist_ok=True)
        self.elsewhere = harness.VirtualDisplay(log_dir=logs).start()
        self.addCleanup(self.elsewhere.stop)

    def host_env(self):
        env = super().host_env()
        env["DISPLAY"] = self.elsewhere.name
        return env

    def test_the_side_button_of_the_display_given_toggles_the_window(self):
        session, wid = self.start(args=("--display", self.display.name))
        self.assertEqual(self.elsewhere.find_windows(TITLE), [], "the window opened on $DISPLAY")
        self.capture(session, wid, side_button=8)
        wait_until(lambda: self.trigger_label(session) == BACK_LABEL, 10, what="the back button as the trigger")

        # The server of $DISPLAY is not watched.
        self.elsewhere.run(["xdotool", "click", "8"])
        time.sleep(1)
        self.assertEqual(self.emitted(session), [], "a press on $DISPLAY's server was reported")
        self.assertTrue(self.visible())

        self.click(8)
        self.wait_visible(False, "the back button on the window's display to hide it")
        self.click(8)
        self.wait_visible(True, "the back button on the window's display to show it again")
        self.assertEqual(self.emitted(session), [1, 1])


if __name__ == "__main__":
    unittest.main()

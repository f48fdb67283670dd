"""The Windows program where this machine can run it: under wine, which has no
Microsoft Edge WebView2 Runtime. The program must say so to the user in a message
box that names the runtime and where to get it, write one line on standard error,
exit with status 101 once the box is answered, and leave nothing running. The same
when its WebView2Loader.dll is missing. The box is answered as a user would: the
window is focused and Return pressed.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import harness  # noqa: E402
import wine  # noqa: E402

TITLE = "Velmoor Overlay"
DOWNLOAD_PAGE = "https://developer.microsoft.com/microsoft-edge/webview2/"


class StartupWithoutWebView(wine.OnDisplay):
    def start_and_answer(self, exe):
        """Starts `exe`, reads its box as the user sees it, answers it with Return, and
        gives (status, standard error lines, box text)."""
        proc = self.server.start(exe)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        box = self.display.find_window(TITLE, timeout=120)
        text = self.server.run(os.path.join(wine.TEST_PROGRAMS, "dialog_text.exe"), TITLE)
        self.assertEqual(text.returncode, 0, "dialog_text.exe found no box titled " + TITLE)
        self.display.activate(box)
        self.display.key("Return")
        _, err = proc.communicate(timeout=60)
        lines = [line for line in err.decode(errors="replace").splitlines() if line.strip()]
        return proc.returncode, lines, text.stdout.decode(errors="replace")

    def assert_nothing_left(self, exe_name):
        harness.wait_until(lambda: not wine.WineServer.processes(exe_name), timeout=20,
                        what="no " + exe_name + " process left")
        self.assertEqual(self.display.find_windows(TITLE), [], "a window titled " + TITLE + " is left")

    def test_missing_runtime_is_named_with_its_download_page(self):
        status, lines, box = self.start_and_answer(wine.PROGRAM)
        print("box:", box, "stderr:", lines, sep="\n")
        self.assertEqual(status, 101)
        self.assertIn("Microsoft Edge WebView2 Runtime", box)
        self.assertIn(DOWNLOAD_PAGE, box)
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("Microsoft Edge WebView2 Runtime is not installed", lines[0])
        self.assertIn(DOWNLOAD_PAGE, lines[0])
        self.assert_nothing_left("velmoor-overlay.exe")

    def test_missing_loader_asks_for_a_reinstall(self):
        lone = tempfile.mkdtemp(prefix="lone-exe-", dir=wine.BUILD)
        self.addCleanup(shutil.rmtree, lone, ignore_errors=True)
        shutil.copy(wine.PROGRAM, lone)  # without WebView2Loader.dll beside it
        status, lines, box = self.start_and_answer(os.path.join(lone, "velmoor-overlay.exe"))
        print("box:", box, "stderr:", lines, sep="\n")
        self.assertEqual(status, 101)
        self.assertIn("WebView2Loader.dll", box)
        self.assertIn("install Velmoor Overlay again", box)
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("WebView2Loader.dll cannot be loaded", lines[0])
        self.assertIn("error 126", lines[0])
        self.assert_nothing_left("velmoor-overlay.exe")


if __name__ == "__main__":
    unittest.main()

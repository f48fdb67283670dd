"""The Windows installer and zip, as a user gets them. Under wine: a silent install
(/S) puts the program, its WebView2 loader and their licences under the user's
profile with a Start-menu entry and an uninstall entry, needing no administrator;
its silent uninstaller takes all of it away again. The zip holds the same files.
"""
import glob
import os
import subprocess
import sys
import unittest
import zipfile

import harness  # tests/e2e, on the path CTest sets
import wine

SHIPPED = ["velmoor-overlay.exe", "WebView2Loader.dll", "WebView2-LICENSE.txt", "WebView2-NOTICE.txt",
           "brotli-LICENSE.txt", "mingw-w64-LICENSE.txt"]
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.kestrava.overlay"


def one(pattern):
    found = glob.glob(os.path.join(wine.BUILD, "dist", pattern))
    if len(found) != 1:
        raise AssertionError(f"expected one {pattern} in {wine.BUILD}/dist, found {found}")
    return found[0]


class Installer(unittest.TestCase):
    def setUp(self):
        self.server = wine.WineServer()
        self.server.__enter__()
        self.addCleanup(self.server.__exit__)
        self.install_dir = wine.user_folder("AppData", "Local", "Programs", "Velmoor Overlay")
        self.shortcut = wine.user_folder("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                                         "Velmoor Overlay.lnk")

    def registry(self, key):
        return self.server.run("reg", "query", key)

    def test_silent_install_and_uninstall(self):
        setup = one("velmoor-overlay-*-setup.exe")
        result = self.server.run(setup, "/S", timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in SHIPPED + ["uninstall.exe"]:
            self.assertTrue(os.path.isfile(os.path.join(self.install_dir, name)), name + " is not installed")
        with open(os.path.join(self.install_dir, "velmoor-overlay.exe"), "rb") as installed, \
                open(wine.PROGRAM, "rb") as built:
            self.assertEqual(installed.read(), built.read(), "the installed program is not the one built")
        self.assertTrue(os.path.isfile(self.shortcut), "no Start-menu entry")
        with open(self.shortcut, "rb") as link:
            self.assertIn(b"velmoor-overlay.exe", link.read().replace(b"\0", b""),
                          "the Start-menu entry does not start the program")
        entry = self.registry(UNINSTALL_KEY)
        self.assertEqual(entry.returncode, 0, "no uninstall entry")
        text = entry.stdout.decode(errors="replace")
        for value in ("DisplayName", "Velmoor Overlay", "DisplayVersion", "0.1.0", "UninstallString", "DisplayIcon"):
            self.assertIn(value, text)

        # The uninstaller copies itself away and returns at once; wait for it to finish.
        uninstaller = os.path.join(self.install_dir, "uninstall.exe")
        self.assertEqual(self.server.run(uninstaller, "/S").returncode, 0)
        harness.wait_until(lambda: not os.path.exists(self.install_dir), timeout=60,
                        what="the install folder to go")
        self.assertFalse(os.path.exists(self.shortcut), "the Start-menu entry is left")
        self.assertNotEqual(self.registry(UNINSTALL_KEY).returncode, 0, "the uninstall entry is left")
        # winemenubuilder is off: nothing leaked into the Linux desktop's menus.
        home = os.path.expanduser("~/.local/share/applications/wine/Programs")
        self.assertFalse(glob.glob(os.path.join(home, "Velmoor Overlay*")))

    def test_zip_holds_the_same_files_in_one_folder(self):
        with zipfile.ZipFile(one("velmoor-overlay-*-windows-x64.zip")) as archive:
            names = sorted(n for n in archive.namelist() if not n.endswith("/"))
            self.assertEqual(names, sorted("Velmoor Overlay/" + n for n in SHIPPED))
            with open(wine.PROGRAM, "rb") as built:
                self.assertEqual(archive.read("Velmoor Overlay/velmoor-overlay.exe"), built.read())


if __name__ == "__main__":
    unittest.main()

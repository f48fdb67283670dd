"""Signing what a Windows user downloads. With a throw-away key (its password in a file)
and a self-signed code-signing certificate made here, the Windows build is configured
to sign and built again: the program, the installer, and the uninstaller that the
installer writes each carry a signature by that certificate, which osslsigncode
verifies (the certificate as its own trusted root), and the password appears nowhere in
the build's output. Configured back without them, the build says in one line that it
did not sign, and the program is unsigned again.

Environment (set by CTest): VELMOOR_WINDOWS_BUILD, the configured Windows build.
"""
import os
import secrets
import shutil
import subprocess
import tempfile
import unittest

import wine

SIGNER = "Velmoor Overlay test signer"
SIGNING = ("VELMOOR_SIGN_CERT", "VELMOOR_SIGN_KEY", "VELMOOR_SIGN_PASSWORD_FILE", "VELMOOR_SIGN_TIMESTAMP_URL")


def build(**signing):
    """Configures the Windows build with these signing settings (the others empty) and
    builds what is downloaded; gives the build's output."""
    settings = [f"-D{name}={signing.get(name, '')}" for name in SIGNING]
    for step in (["cmake", *settings, wine.BUILD], ["cmake", "--build", wine.BUILD, "--target", "distribution", "-j1"]):
        result = subprocess.run(step, capture_output=True, text=True, timeout=1800)
        if result.returncode != 0:
            raise AssertionError(f"{step} failed:\n{result.stdout}\n{result.stderr}")
    return result.stdout + result.stderr


def verify(path, certificate):
    result = subprocess.run(["osslsigncode", "verify", "-CAfile", certificate, "-in", path], capture_output=True,
                            text=True, timeout=120)
    return result.returncode, result.stdout + result.stderr


class Signing(unittest.TestCase):
    def setUp(self):
        self.keys = tempfile.mkdtemp(prefix="signing-")
        self.addCleanup(shutil.rmtree, self.keys)
        self.password = secrets.token_hex(16)
        self.password_file = os.path.join(self.keys, "password")
        with open(self.password_file, "w") as f:
            f.write(self.password + "\n")
        self.cert = os.path.join(self.keys, "cert.pem")
        self.key = os.path.join(self.keys, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-sha256", "-days", "2",
                        "-subj", f"/CN={SIGNER}", "-addext", "extendedKeyUsage=codeSigning",
                        "-addext", "keyUsage=digitalSignature", "-keyout", self.key, "-out", self.cert,
                        "-passout", "file:" + self.password_file],
                       check=True, capture_output=True, timeout=120)
        self.setup = os.path.join(wine.BUILD, "dist", "velmoor-overlay-0.1.0-setup.exe")

    def assert_signed(self, path):
        status, report = verify(path, self.cert)
        self.assertEqual(status, 0, f"{path} does not verify:\n{report}")
        self.assertIn(f"Subject: /CN={SIGNER}", report, path)
        self.assertIn("Signature verification: ok", report, path)

    def uninstaller_written_by(self, setup):
        """Installs `setup` silently into a folder of its own and gives the uninstaller it wrote."""
        windows_dir, install_dir = wine.drive_c("velmoor-signed")
        self.addCleanup(shutil.rmtree, install_dir, ignore_errors=True)
        with wine.WineServer() as server:
            self.assertEqual(server.run(setup, "/S", "/D=" + windows_dir, timeout=300).returncode, 0)
            uninstaller = os.path.join(install_dir, "uninstall.exe")
            kept = os.path.join(self.keys, "uninstall.exe")
            shutil.copy(uninstaller, kept)
            # In place (_?=), so that it returns when done; the prefix is left as it was.
            server.run(uninstaller, "/S", "_?=" + windows_dir)
        return kept

    def test_signed_build_and_back(self):
        try:
            output = build(VELMOOR_SIGN_CERT=self.cert, VELMOOR_SIGN_KEY=self.key,
                           VELMOOR_SIGN_PASSWORD_FILE=self.password_file)
            self.assertNotIn(self.password, output)
            self.assertNotIn("Not signed", output)
            self.assert_signed(wine.PROGRAM)
            self.assert_signed(self.setup)
            self.assert_signed(self.uninstaller_written_by(self.setup))
        finally:
            output = build()

        notes = [line for line in output.splitlines() if "Not signed" in line]
        self.assertEqual(len(notes), 1, output)
        status, report = verify(wine.PROGRAM, self.cert)
        self.assertNotEqual(status, 0)
        self.assertIn("No signature found", report)


if __name__ == "__main__":
    unittest.main()

"""Compiles velmoor-overlay.rc with mingw's windres and checks what the object
carries: the version information, the icon group and the manifest.

usage: check_resources.py WINDRES RC_FILE OUT_DIR
"""
import os
import re
import struct
import subprocess
import sys


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def utf16(text):
    return text.encode("utf-16-le")


def main(windres, rc, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    obj = os.path.join(out_dir, "velmoor-overlay-res.o")
    result = subprocess.run([windres, "--input", rc, "--output", obj], capture_output=True, text=True)
    if result.returncode != 0:
        fail("windres failed: " + result.stderr)
    checks = check(open(obj, "rb").read())
    print(f"{checks} passed, 0 failed")


def check(data):
    """Checks resource bytes (a compiled object or what an executable carries); gives
    the number of checks passed and stops the program at the first failure."""
    checks = 0

    # The fixed part: VS_FIXEDFILEINFO starts with the signature 0xFEEF04BD.
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        fail("no fixed version information")
    (_, _, file_ms, file_ls, prod_ms, prod_ls, mask, flags, os_kind, file_type, _, _, _) = \
        struct.unpack("<13I", data[at:at + 52])
    expected = {"file version": ((file_ms, file_ls), (0x00000001, 0)),
                "product version": ((prod_ms, prod_ls), (0x00000001, 0)),
                "flags mask": (mask, 0x3F), "flags": (flags, 0),
                "operating system": (os_kind, 0x40004), "file type": (file_type, 1)}
    for what, (got, want) in expected.items():
        if got != want:
            fail(f"{what}: {got!r}, expected {want!r}")
        checks += 1

    # The string table, language neutral and code page 1200, with its five values.
    if utf16("000004B0") not in data and utf16("000004b0") not in data:
        fail("no string table 000004B0")
    strings = {"CompanyName": "kestrava", "FileDescription": "Velmoor Overlay", "FileVersion": "0.1.0",
               "ProductName": "Velmoor Overlay", "ProductVersion": "0.1.0"}
    for key, value in strings.items():
        # key, NUL, padding to 32 bits, value, NUL
        if not re.search(re.escape(utf16(key + "\0")) + b"(\0\0)?" + re.escape(utf16(value + "\0")), data):
            fail(f"string {key} = {value!r} missing")
        checks += 1

    # The icon group: six images of 32, 16, 24, 48, 64 and 256 (written 0) pixels, 32 bits each.
    group = data.find(struct.pack("<HHH", 0, 1, 6))
    if group < 0:
        fail("no icon group of six images")
    sizes = []
    for i in range(6):
        w, h, _, _, planes, bits, _, _ = struct.unpack("<BBBBHHIH", data[group + 6 + 14 * i: group + 20 + 14 * i])
        if w != h or bits != 32:
            fail(f"icon image {i}: {w}x{h}, {bits} bits")
        sizes.append(w or 256)
    if sizes != [32, 16, 24, 48, 64, 256]:
        fail(f"icon sizes {sizes}")
    if data.count(b"\x89PNG\r\n\x1a\n") != 6:
        fail("the six icon images are not all PNG")
    checks += 2

    # The manifest: Common Controls 6.0.0.0, any architecture, any language.
    manifest = re.search(rb"<assembly.*?</assembly>", data, re.S)
    if not manifest:
        fail("no manifest")
    text = manifest.group(0)
    for needle in (b'name="Microsoft.Windows.Common-Controls"', b'version="6.0.0.0"',
                   b'processorArchitecture="*"', b'language="*"'):
        if needle not in text:
            fail("manifest lacks " + needle.decode())
        checks += 1
    return checks


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    main(*sys.argv[1:])

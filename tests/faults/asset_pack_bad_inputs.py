#!/usr/bin/env python3
"""Runs the real asset-pack on broken, stale and awkward page folders.

A folder it cannot pack must stop the build: non-zero exit, a message saying
what is wrong, and the previous table left as it was. File names that need
escaping in C++ must give a table that compiles and holds exactly those keys.

usage: asset_pack_bad_inputs.py ASSET_PACK CXX SHELL_INCLUDE KEYS_MAIN
"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ASSET_PACK, CXX, SHELL_INCLUDE, KEYS_MAIN = sys.argv[1:5]
PREVIOUS = "// the previous table\n"

failures = []


def check(ok, what, detail=""):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        if detail:
            print("  " + detail)
        failures.append(what)


def pack(dist, out):
    return subprocess.run([ASSET_PACK, "--dist", str(dist), "--out", str(out), "--namespace", "velmoor"],
                          capture_output=True, text=True, errors="replace", timeout=120)


def page(root):
    root.mkdir(parents=True, exist_ok=True)
    (root / "index.html").write_text("<!doctype html><title>t</title>\n")
    return root


# Each case makes a folder that cannot be packed and names what the message must say.
def empty(root):
    root.mkdir()
    return "holds no files"


def missing(root):
    return "does not exist"


def only_empty_folders(root):
    (root / "assets" / "deeper").mkdir(parents=True)
    return "holds no files"


def link_loop(root):
    page(root)
    (root / "loop").symlink_to("..")
    return "symbolic links"


def unreadable_file(root):
    # Readable by name, but reading fails, even for root.
    page(root)
    (root / "assets").mkdir()
    (root / "assets" / "mem.js").symlink_to("/proc/self/mem")
    return "assets/mem.js"


def dangling_link(root):
    page(root)
    (root / "assets").mkdir()
    (root / "assets" / "index.js").symlink_to("index-gone.js")
    return "assets/index.js"


def fifo(root):
    page(root)
    os.mkfifo(root / "favicon.svg")
    return "favicon.svg"


def no_page_document(root):
    # Page files, one index.html a level too deep, and none at the top.
    (root / "assets").mkdir(parents=True)
    (root / "assets" / "index.js").write_text("export {};\n")
    (root / "assets" / "index.html").write_text("<!doctype html>\n")
    return "has no index.html"


# (folder maker, whether the message must name the culprit)
CASES = [
    (empty, True),
    (missing, True),
    (only_empty_folders, True),
    (link_loop, True),
    (unreadable_file, True),
    (dangling_link, True),
    (fifo, True),
    (no_page_document, True),
]


def refuses(tmp, make, must_name):
    root = tmp / make.__name__
    out = tmp / (make.__name__ + ".cpp")
    out.write_text(PREVIOUS)
    expected = make(root)
    r = pack(root, out)
    print(f"--- {make.__name__}: exit {r.returncode}: {r.stderr.strip()[:300]}")
    check(r.returncode != 0, f"{make.__name__}: non-zero exit")
    check(r.stderr.startswith("asset-pack: "), f"{make.__name__}: says who stopped")
    if must_name:
        check(expected in r.stderr, f"{make.__name__}: the message says {expected!r}")
    check(out.read_text() == PREVIOUS, f"{make.__name__}: the previous table is left as it was")


# Names with every kind of byte a C++ string literal must escape.
AWKWARD = ['quote".js', "back\\slash.css", "tri??=graph.txt", "new\nline.html", "tab\tand space.txt",
           "é-ü.svg", "percent%41.txt", "end\\", "star*.txt", "??"]


def escapes(tmp):
    root = page(tmp / "awkward")
    (root / "sub").mkdir()
    files = {"/index.html": (root / "index.html").stat().st_size}
    for i, name in enumerate(AWKWARD):
        data = (name * (i + 1)).encode()
        (root / "sub" / name).write_bytes(data)
        files["/sub/" + name] = len(data)
    out = tmp / "awkward.cpp"
    r = pack(root, out)
    check(r.returncode == 0, "awkward names: packed", r.stderr.strip())
    exe = tmp / "keys"
    c = subprocess.run([CXX, "-std=c++20", "-Wall", "-Wextra", "-Wpedantic", "-Werror", "-I", SHELL_INCLUDE,
                        str(out), KEYS_MAIN, "-o", str(exe)], capture_output=True, text=True, timeout=300)
    check(c.returncode == 0, "awkward names: the table compiles without a warning", c.stderr[-2000:])
    if c.returncode != 0:
        return
    listed = subprocess.run([str(exe)], capture_output=True, text=True, check=True).stdout.split("\n")
    got = {bytes.fromhex(k).decode(): int(n) for k, n in (line.split() for line in listed if line)}
    check(got == files, "awkward names: the table holds exactly the keys and sizes", f"got {got}\n  want {files}")


def stale(tmp):
    root = page(tmp / "stale")
    out = tmp / "stale.cpp"
    check(pack(root, out).returncode == 0, "stale: first pack")
    first = out.read_text()
    (root / "added.js").write_text("export {};\n")
    check(pack(root, out).returncode == 0, "stale: second pack")
    check(out.read_text() != first and '"/added.js"' in out.read_text(), "stale: a new page file reaches the table")
    (root / "added.js").unlink()
    check(pack(root, out).returncode == 0 and out.read_text() == first, "stale: a removed page file leaves it")


def main():
    with tempfile.TemporaryDirectory(prefix="asset-pack-") as t:
        tmp = Path(t)
        for make, must_name in CASES:
            refuses(tmp, make, must_name)
        escapes(tmp)
        stale(tmp)
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

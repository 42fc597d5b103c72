#!/usr/bin/env python3
"""Fails when a file under src/ includes a folder of a higher layer.

The layers are read from the picture in docs/architecture.md (the fenced
block under "## Layers": one line per layer, bottom last, a number and the
folders it holds), so the document and the check cannot drift apart. Folders
on one line are peers and may include each other. Besides the order:
  - rules/ and wire/ are pure: they include nothing outside themselves
    (wire/ may use platform/text for GBK);
  - SDL's headers appear only under platform/sdl/;
  - POSIX and iconv headers appear only under platform/.
Prints every offending include with its file and line; exit 1 when any.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")
DOC = os.path.join(ROOT, "docs", "architecture.md")

POSIX = re.compile(r"<(unistd\.h|fcntl\.h|dlfcn\.h|poll\.h|signal\.h|pthread\.h|iconv\.h|"
                   r"sys/[^>]+|arpa/[^>]+|netinet/[^>]+|netdb\.h)>")


def read_layers():
    text = open(DOC, encoding="utf-8").read()
    m = re.search(r"^## Layers\s*$.*?^```[a-z]*\n(.*?)^```", text, re.S | re.M)
    if not m:
        sys.exit(f"{DOC}: no fenced block under '## Layers'")
    rank = {}
    for line in m.group(1).splitlines():
        lm = re.match(r"\s*(\d+)\s+((?:[a-z_/]+/\s+)+)", line + " ")
        if lm:
            for folder in lm.group(2).split():
                rank[folder.rstrip("/")] = int(lm.group(1))
    if not rank:
        sys.exit(f"{DOC}: the layer block names no folders")
    return rank


def folder_of(rel, rank):
    # The deepest folder the picture names (platform/sdl before platform).
    parts = os.path.dirname(rel).split("/")
    for n in range(len(parts), 0, -1):
        f = "/".join(parts[:n])
        if f in rank:
            return f
    return None


def main():
    rank = read_layers()
    problems = []
    counted = 0
    for dirpath, _, files in os.walk(SRC):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".c")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, SRC)
            own = folder_of(rel, rank)
            if own is None:
                problems.append(f"src/{rel}: its folder is not in the layer picture")
                continue
            for no, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                q = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                a = re.match(r"\s*#\s*include\s+(<[^>]+>)", line)
                where = f"src/{rel}:{no}"
                if q:
                    target = q.group(1)
                    if "/" not in target:
                        continue  # a file of the same folder
                    counted += 1
                    tf = folder_of(target, rank)
                    if tf is None:
                        problems.append(f"{where}: includes {target}, a folder not in the layer picture")
                    elif rank[tf] > rank[own]:
                        problems.append(f"{where}: {own}/ (layer {rank[own]}) includes {target} "
                                        f"(layer {rank[tf]})")
                    elif own in ("rules", "wire") and tf != own and not (own == "wire" and target == "platform/text.h"):
                        problems.append(f"{where}: {own}/ is pure but includes {target}")
                elif a:
                    header = a.group(1)
                    if header.startswith("<SDL") and own != "platform/sdl":
                        problems.append(f"{where}: SDL header {header} outside platform/sdl/")
                    elif POSIX.fullmatch(header) and not own.startswith("platform"):
                        problems.append(f"{where}: system header {header} outside platform/")
    for p in problems:
        print(p)
    print(f"check_layers: {counted} includes across folders read, {len(problems)} against the layers")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

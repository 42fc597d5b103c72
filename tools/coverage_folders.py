#!/usr/bin/env python3
"""Sums an `llvm-cov export -summary-only` file by folder.

Usage: coverage_folders.py SUMMARY.json SOURCE_ROOT

A folder is a layer folder of the client (src/table, src/platform/ui, ...) or
one of server/, lobby/, plugin/ (with its subfolders summed into it). Lines,
branches and functions: covered / total and the share, folders in the order
of the source tree, then the client's total.
"""
import json
import os
import sys


def folder_of(rel):
    parts = rel.split("/")
    if parts[0] == "src":
        # src/platform/ui/x.cpp -> src/platform/ui; src/table/x.cpp -> src/table
        return "/".join(parts[:-1])
    return parts[0]


def main():
    summary, root = sys.argv[1], os.path.realpath(sys.argv[2])
    data = json.load(open(summary))
    kinds = ("lines", "branches", "functions")
    sums = {}
    for f in data["data"][0]["files"]:
        rel = os.path.relpath(os.path.realpath(f["filename"]), root)
        if rel.startswith(".."):
            continue
        top = rel.split("/")[0]
        if top not in ("src", "server", "lobby", "plugin"):
            continue
        s = sums.setdefault(folder_of(rel), {k: [0, 0] for k in kinds})
        for k in kinds:
            s[k][0] += f["summary"][k]["covered"]
            s[k][1] += f["summary"][k]["count"]

    def cell(c, t):
        return f"{c:>6}/{t:<6} {100.0 * c / t:5.1f}%" if t else f"{'-':>20}"

    print(f"{'folder':<20} {'lines':>20} {'branches':>20} {'functions':>20}")
    client = {k: [0, 0] for k in kinds}
    for name in sorted(sums):
        s = sums[name]
        print(f"{name:<20} " + " ".join(f"{cell(*s[k]):>20}" for k in kinds))
        if name.startswith("src"):
            for k in kinds:
                client[k][0] += s[k][0]
                client[k][1] += s[k][1]
    print(f"{'src (client) total':<20} " + " ".join(f"{cell(*client[k]):>20}" for k in kinds))


if __name__ == "__main__":
    main()

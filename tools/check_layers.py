#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own, or of a sibling folder
of its own layer (siblings link to nothing of each other either).

Layers, bottom to top: core, platform, {media, playlist, settings}, ui, playback, features, app.
A platform backend (platform/<name>/) may include the interfaces at platform/'s root, the
helpers of platform/linux/ and core; only app/main.cpp names the backends from above.

Usage: tools/check_layers.py [SOURCE_ROOT]
"""
import os
import re
import sys

RANK = {"core": 0, "platform": 1, "media": 2, "playlist": 2, "settings": 2, "ui": 3,
        "playback": 4, "features": 5, "app": 6}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def allowed(source, header):
    src_top, inc_top = source.split("/")[0], header.split("/")[0]
    if inc_top == "assets":  # the embedded skin, generated at build time
        return src_top in ("ui", "app")
    if inc_top not in RANK:
        return True
    if src_top == inc_top:
        return True
    if source == "app/main.cpp":  # the one place that puts the backends together
        return True
    return RANK[inc_top] < RANK[src_top]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    faults = []
    for top in RANK:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                source = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for header in INCLUDE.findall(f.read()):
                        if not allowed(source, header):
                            faults.append(f"{source} includes {header}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} includes reach up or sideways", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Prints the build targets that a selection of a build's tests runs, one a line: the
executables and loadable modules of the build folder named in the tests' commands (a test
program, or the player and the tools and preloaded libraries that a script is given). A
sanitizer build then builds only those.

Usage: tools/ctest_targets.py BUILD_DIR [CTEST SELECTION ARGUMENTS...]
   e.g. tools/ctest_targets.py build -L 'thread|sound' -LE gui
"""
import json
import os
import subprocess
import sys


def target_name(file_name):
    """A loadable module's file is lib<target>.so; an executable's file is its target's name."""
    if file_name.startswith("lib") and file_name.endswith(".so"):
        return file_name[len("lib"):-len(".so")]
    return file_name


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.realpath(sys.argv[1])
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1", *sys.argv[2:]],
                             capture_output=True, text=True, check=True).stdout
    targets = set()
    for test in json.loads(listing).get("tests", []):
        for word in test.get("command", []):
            path = os.path.realpath(word)
            if os.path.dirname(path) == build and os.path.isfile(path) and os.access(path, os.X_OK):
                targets.add(target_name(os.path.basename(path)))
    if not targets:
        sys.exit(f"ctest_targets: no test of {build} matches {' '.join(sys.argv[2:])}")
    print("\n".join(sorted(targets)))


if __name__ == "__main__":
    main()

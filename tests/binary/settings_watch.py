#!/usr/bin/env python3
"""Reads the player's settings file over and over while a test runs, and reports every reading
that is not a whole record: missing, shorter than its six bytes, a song volume outside 0..100,
an auto-next other than 0 or 1, or a folder text that is not one of the folders the test allows.
A save that rewrote the file in place would be caught half-written here.

Usage: settings_watch.py SETTINGS_FILE STOP_FILE REPORT_FILE FOLDER...
It runs until STOP_FILE exists and then writes "reads N bad 0" to REPORT_FILE; at the first bad
reading it writes "reads N bad 1" and the reading there at once, and ends with status 1.
"""
import os
import sys
import time

path, stop, report = sys.argv[1:4]
folders = {os.fsencode(f) for f in sys.argv[4:]}


def problem(data):
    if data is None:
        return "the file is missing"
    if len(data) < 6:
        return f"{len(data)} bytes, shorter than a record"
    if data[0] > 100:
        return f"song volume {data[0]}"
    if data[1] not in (0, 1):
        return f"auto-next {data[1]}"
    if data[6:] not in folders:
        return f"folder text {data[6:]!r}"
    return None


reads = 0
while not os.path.exists(stop):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        data = None
    reads += 1
    what = problem(data)
    if what:
        with open(report, "w") as out:
            out.write(f"reads {reads} bad 1\n{time.strftime('%H:%M:%S')} {what}: {data!r}\n")
        sys.exit(1)
    time.sleep(0.002)

with open(report, "w") as out:
    out.write(f"reads {reads} bad 0\n")

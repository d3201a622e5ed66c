#!/usr/bin/env python3
"""Run inside a program's own dbus-run-session: brings up what a player's
desktop session runs before any program starts, then writes the time to
STAMP_FILE and becomes the program.

Usage: session-start.py STAMP_FILE PROGRAM [ARGS...]

A desktop session starts the accessibility bus at login (at-spi-bus-launcher
from the XDG autostart folder), so a player's program finds it running. In a
fresh dbus-run-session the first GTK program would start it inside its
gtk_init, and a start measured from the session's spawn would also hold the
session bus's own start-up: both belong to the desktop, not to the program.
The accessibility registry is left to the programs, as a desktop leaves it
to the first accessible program (a GTK program registers without waiting for
it); started here, it slowed Chromium's start by a fifth. A bus that cannot
be brought up is left alone: the program then pays its start, as it would on
such a desktop."""
import os
import subprocess
import sys
import time


def call(*argv):
    try:
        return subprocess.run(argv, capture_output=True, text=True, timeout=10).stdout
    except (OSError, subprocess.TimeoutExpired):
        return ""


def prepare_accessibility():
    # GetAddress activates the launcher, which answers once its bus runs.
    call("gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
         "--method", "org.a11y.Bus.GetAddress")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    prepare_accessibility()
    with open(sys.argv[1], "w") as f:
        f.write(f"{time.time_ns() / 1e6:.3f}\n")
    os.execvp(sys.argv[2], sys.argv[2:])


if __name__ == "__main__":
    main()

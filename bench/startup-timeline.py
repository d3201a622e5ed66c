#!/usr/bin/env python3
"""Where a start's time goes: one start (or --runs R) of each program to the
login page's load event, under strace inside a prepared session (as
startup.py starts them), printed as a timeline from the program's start: the
exec of every process of its tree (the engine's network and web processes,
Chromium's zygote and renderers), each process's first connection to the X
server, the session bus, the accessibility bus and the demo site, and the
page's navigation start and load event (its own clock) and the site's
receipt of the beacon.

Usage: bench/startup-timeline.py --port N [--runs R] [--peers minibrowser,chromium] NAME=BUILD_DIR [NAME=BUILD_DIR...]

strace stops each traced process at every exec and connect only
(--seccomp-bpf), so its cost is small but not nothing: read the distances
between events, and take the totals from startup.py."""
import argparse
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers  # noqa: E402
import startup  # noqa: E402

LINE = re.compile(r"(\d+) (\d+):(\d+):(\d+\.\d+) (.*)")


def traced_session(work):
    # The trace goes beside the run's folder: it is read once the tree has
    # ended (and the tracer has written its last lines), after the folder is gone.
    return peers.prepared_session(work) + [
        "strace", "-f", "--seccomp-bpf", "-tt", "-e", "trace=execve,connect", "-o", work + ".strace"]


def what_connect(call, port):
    if "X11-unix" in call:
        return "X server"
    if "at-spi" in call:
        return "accessibility bus"
    if f"htons({port})" in call:
        return "demo site"
    if "sun_path" in call and ("dbus-" in call or "/bus\"" in call):
        return "session bus"
    return None


def timeline(strace_path, start_ms, port):
    """(ms from the start, what) of the traced tree's events."""
    midnight = time.mktime(time.localtime(start_ms / 1000.0)[:3] + (0, 0, 0, 0, 0, -1))
    names, seen, events, pending = {}, set(), [], {}
    with open(strace_path) as f:
        for line in f:
            m = LINE.match(line)
            if not m:
                continue
            pid, call = int(m.group(1)), m.group(5)
            at = (midnight + int(m.group(2)) * 3600 + int(m.group(3)) * 60 + float(m.group(4))) * 1000 - start_ms
            if call.startswith("execve(") and "<unfinished" in call:
                pending[pid] = (at, call)
                continue
            if call.startswith("<... execve resumed>") and pid in pending:
                at, started = pending.pop(pid)
                call = started + (" = 0" if call.endswith("= 0") else " = -1")
            if call.startswith("execve(") and call.endswith("= 0"):
                exe = re.match(r'execve\("([^"]+)", \[(.*?)\]', call)
                if not exe or os.path.basename(exe.group(1)) == "strace":
                    continue
                name = os.path.basename(exe.group(1))
                kind = re.search(r'"--type=([a-z-]+)', exe.group(2))
                names[pid] = name + (f" ({kind.group(1)})" if kind else "")
                events.append((at, f"exec {names[pid]} [{pid}]"))
            elif call.startswith("connect(") and "ENOENT" not in call and "ECONNREFUSED" not in call:
                target = what_connect(call, port)
                who = names.get(pid)
                if target and who and (pid, target) not in seen:
                    seen.add((pid, target))
                    events.append((at, f"{who} [{pid}] connects to the {target}"))
    return events


def one_run(program, base, display, log, args, work_root):
    log.skip_to_end()
    process, _, work = peers.spawn(program, base + "/login/", display, work_root, launcher=traced_session)
    try:
        loaded = log.wait_for("login", args.timeout)
        if loaded is None:
            raise RuntimeError(f"{program.name}: no load event of the login page (see {work}/output.log)")
        start = peers.exec_time(work)
    finally:
        peers.stop(process, work)
    events = timeline(work + ".strace", start, args.port)
    os.remove(work + ".strace")
    if log.origin is not None:
        events.append((log.origin - start, "the page's navigation start"))
    if log.page_time is not None:
        events.append((log.page_time - start, "the page's load event"))
    events.append((loaded - start, "the site receives the load beacon"))
    return sorted(events)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--peers", default="minibrowser,chromium")
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("builds", nargs="+", metavar="NAME=BUILD_DIR")
    args = parser.parse_args()
    if not shutil.which("strace"):
        sys.exit("startup-timeline: strace is not installed (bench/setup-peers.sh)")

    builds, programs = startup.compared_programs(args.builds, args.peers, "startup-timeline")

    work_root = tempfile.mkdtemp(prefix="orvessa-timeline-")
    xvfb, display, site, site_log = peers.start_display_and_site(builds[0][1], args.port, work_root)
    try:
        if site.poll() is not None:
            sys.exit("startup-timeline: the demo site did not start: " + open(site_log).read())
        base = f"http://127.0.0.1:{args.port}"
        log = peers.SiteLog(site_log)
        # A start of each first, untraced and unprinted: the page cache is warm for all.
        for program in programs.values():
            startup.one_start(program, base, display, log, args.timeout, work_root)
        for run in range(args.runs):
            for name, program in programs.items():
                print(f"\n{name}, run {run + 1} (load average {startup.load_average():.2f}):")
                for at, what in one_run(program, base, display, log, args, work_root):
                    print(f"{at:8.1f} ms  {what}")
    finally:
        peers.stop_display_and_site(xvfb, site, work_root)


if __name__ == "__main__":
    main()

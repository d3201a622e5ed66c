#!/usr/bin/env python3
"""Start-up to the login page's load event only: one or more builds of the
client against the peers, interleaved, each run from a fresh HOME as in
peers.py (whose programs, display, site and beacon it uses).

Usage: bench/startup.py --port N [--runs R] [--peers minibrowser,chromium] NAME=BUILD_DIR [NAME=BUILD_DIR...]

Every build must be configured for the same demo port N; the first build's
demo site serves them all."""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers  # noqa: E402


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def one_start(program, base, display, log, timeout, work_root):
    log.skip_to_end()
    process, start, work = peers.spawn(program, base + "/login/", display, work_root)
    try:
        loaded = log.wait_for("login", timeout)
        if loaded is None:
            raise RuntimeError(f"{program.name}: no load event of the login page (see {work}/output.log)")
        return loaded - start
    finally:
        peers.stop(process, work)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--peers", default="minibrowser,chromium")
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("builds", nargs="+", metavar="NAME=BUILD_DIR")
    args = parser.parse_args()

    builds = peers.parse_builds(args.builds, "orvessa", "startup")
    known = peers.programs(builds[0][1])
    programs = {name: peers.Program(name, peers.client_command(os.path.join(path, "orvessa"))) for name, path in builds}
    for peer in (p for p in args.peers.split(",") if p):
        if peer not in known:
            sys.exit(f"startup: unknown peer {peer}")
        binary = known[peer].command("", "", "")[0]
        if not shutil.which(binary) and not os.path.exists(binary):
            print(f"startup: {peer} is not installed (bench/setup-peers.sh), left out", file=sys.stderr)
            continue
        programs[peer] = known[peer]
    order = list(programs)

    work_root = tempfile.mkdtemp(prefix="orvessa-startup-")
    xvfb, display, site, site_log = peers.start_display_and_site(builds[0][1], args.port, work_root)
    results = {name: [] for name in order}
    loads = []
    try:
        if site.poll() is not None:
            sys.exit("startup: the demo site did not start: " + open(site_log).read())
        base = f"http://127.0.0.1:{args.port}"
        log = peers.SiteLog(site_log)
        # The order turns by one each run, so no program always follows another.
        for run in range(args.runs):
            shift = run % len(order)
            for name in order[shift:] + order[:shift]:
                before = load_average()
                ms = one_start(programs[name], base, display, log, args.timeout, work_root)
                results[name].append(ms)
                loads.append(before)
                print(f"run {run + 1} {name}: {ms:.0f} ms (load average {before:.2f})", flush=True)
                time.sleep(0.3)
    finally:
        peers.stop_display_and_site(xvfb, site, work_root)

    med = {name: statistics.median(v) for name, v in results.items() if v}
    print(f"\nStart-up to the login page's load event, {args.runs} interleaved runs each, "
          f"load average {min(loads):.1f}-{max(loads):.1f} (median {statistics.median(loads):.1f})")
    print("| Program | median ms | min | max |" + "".join(f" / {n} |" for n in order))
    print("|---|---:|---:|---:|" + "---:|" * len(order))
    for name in order:
        v = results[name]
        ratios = "".join(f" {med[name] / med[other]:.2f} |" for other in order)
        print(f"| {name} | {med[name]:.0f} | {min(v):.0f} | {max(v):.0f} |{ratios}")


if __name__ == "__main__":
    main()

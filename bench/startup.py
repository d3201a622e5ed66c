#!/usr/bin/env python3
"""Start-up to the login page's load event only: one or more builds of the
client against the peers, interleaved, each run from a fresh HOME as in
peers.py (whose programs, display, site and beacon it uses).

Usage: bench/startup.py --port N [--runs R] [--warmup W] [--cold-session | --both-sessions]
       [--peers minibrowser,chromium] NAME=BUILD_DIR [NAME=BUILD_DIR...]

Every build must be configured for the same demo port N; the first build's
demo site serves them all. Each program starts inside a session prepared as
a player's desktop has it (session-start.py: the accessibility bus already
up), and the clock starts as the program is started in it;
--cold-session times from the spawn of the bare session instead, and
--both-sessions runs every program both ways in the same interleaved runs."""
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


def one_start(program, base, display, log, timeout, work_root, cold_session=False):
    """Start to the load beacon's arrival, and its split at the page's
    navigation start (the page's own clock, as ours): (total, to the
    navigation, navigation to the load event); the split is None where the
    page did not say."""
    log.skip_to_end()
    process, start, work = peers.spawn(program, base + "/login/", display, work_root,
                                       launcher=None if cold_session else peers.prepared_session)
    try:
        loaded = log.wait_for("login", timeout)
        if loaded is None:
            raise RuntimeError(f"{program.name}: no load event of the login page (see {work}/output.log)")
        if not cold_session:
            start = peers.exec_time(work)
        total = loaded - start
        if log.origin is None or log.page_time is None:
            return total, None, None
        return total, log.origin - start, log.page_time - log.origin
    finally:
        peers.stop(process, work)


def compared_programs(build_texts, peer_names, who):
    """The builds [(name, dir)] and the programs to start, by name: each
    build's client, then each installed peer of the comma-separated list."""
    builds = peers.parse_builds(build_texts, "orvessa", who)
    known = peers.programs(builds[0][1])
    programs = {name: peers.Program(name, peers.client_command(os.path.join(path, "orvessa"))) for name, path in builds}
    for peer in (p for p in peer_names.split(",") if p):
        if peer not in known:
            sys.exit(f"{who}: unknown peer {peer}")
        binary = known[peer].command("", "", "")[0]
        if not shutil.which(binary) and not os.path.exists(binary):
            print(f"{who}: {peer} is not installed (bench/setup-peers.sh), left out", file=sys.stderr)
            continue
        programs[peer] = known[peer]
    return builds, programs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--peers", default="minibrowser,chromium")
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--warmup", type=int, default=1,
                        help="uncounted starts of every program first, so that all find the page cache warm")
    parser.add_argument("--cold-session", action="store_true",
                        help="time from the spawn of a bare session (bus and accessibility bus started by the program)")
    parser.add_argument("--both-sessions", action="store_true",
                        help="every program both ways, interleaved: NAME in a prepared session, NAME-bare as --cold-session")
    parser.add_argument("builds", nargs="+", metavar="NAME=BUILD_DIR")
    args = parser.parse_args()

    builds, programs = compared_programs(args.builds, args.peers, "startup")
    # label -> (program, timed from a bare session's spawn)
    entries = {name: (program, args.cold_session) for name, program in programs.items()}
    if args.both_sessions:
        entries.update({f"{name}-bare": (program, True) for name, program in programs.items()})
    order = list(entries)

    work_root = tempfile.mkdtemp(prefix="orvessa-startup-")
    xvfb, display, site, site_log = peers.start_display_and_site(builds[0][1], args.port, work_root)
    results = {name: [] for name in order}
    split = {name: ([], []) for name in order}
    loads = []
    try:
        if site.poll() is not None:
            sys.exit("startup: the demo site did not start: " + open(site_log).read())
        base = f"http://127.0.0.1:{args.port}"
        log = peers.SiteLog(site_log)
        for _ in range(args.warmup):
            for name in order:
                one_start(entries[name][0], base, display, log, args.timeout, work_root, entries[name][1])
                time.sleep(0.3)
        # The order turns by one each run, so no program always follows another.
        for run in range(args.runs):
            shift = run % len(order)
            for name in order[shift:] + order[:shift]:
                before = load_average()
                program, cold = entries[name]
                ms, to_nav, nav_to_load = one_start(program, base, display, log, args.timeout, work_root, cold)
                results[name].append(ms)
                loads.append(before)
                parts = ""
                if to_nav is not None:
                    split[name][0].append(to_nav)
                    split[name][1].append(nav_to_load)
                    parts = f" = {to_nav:.0f} to the navigation + {nav_to_load:.0f} page load"
                print(f"run {run + 1} {name}: {ms:.0f} ms{parts} (load average {before:.2f})", flush=True)
                time.sleep(0.3)
    finally:
        peers.stop_display_and_site(xvfb, site, work_root)

    med = {name: statistics.median(v) for name, v in results.items() if v}
    clock = "spawn of a bare session" if args.cold_session else "program's start in a prepared session"
    if args.both_sessions:
        clock += "; -bare: from the spawn of a bare session"
    print(f"\nStart-up ({clock}) to the login page's load event, {args.runs} interleaved runs each "
          f"after {args.warmup} uncounted, "
          f"load average {min(loads):.1f}-{max(loads):.1f} (median {statistics.median(loads):.1f})")
    print("| Program | median ms | min | max | to the navigation | page load |" + "".join(f" / {n} |" for n in order))
    print("|---|---:|---:|---:|---:|---:|" + "---:|" * len(order))
    for name in order:
        v = results[name]
        ratios = "".join(f" {med[name] / med[other]:.2f} |" for other in order)
        to_nav, page = (f"{statistics.median(part):.0f}" if part else "-" for part in split[name])
        print(f"| {name} | {med[name]:.0f} | {min(v):.0f} | {max(v):.0f} | {to_nav} | {page} |{ratios}")


if __name__ == "__main__":
    main()

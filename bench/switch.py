#!/usr/bin/env python3
"""The switch from the login page to the game page, for one or more builds of
the client and MiniBrowser, interleaved run by run under one Xvfb against the
demo site. Reuses peers.py's way of starting a program and reading the pages'
beacons; measures only the switch (no memory or CPU windows), so that many
runs fit in a few minutes.
Usage: bench/switch.py --port N [--runs R] [--no-minibrowser] NAME=BUILD_DIR [NAME=BUILD_DIR...]
Each BUILD_DIR holds bench/orvessa_bench_client and demo/orvessa-demo, built
for port N; the first one's site is used."""
import argparse
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers  # noqa: E402


def switch_run(program, base, display, site, timeout, work_root):
    """Times of one switch, on the pages' own clock (see peers.game_run)."""
    site.skip_to_end()
    process, _, work = peers.spawn(program, base + "/login/?bench_autoplay=1", display, work_root, game=True)
    try:
        result, _ = peers.switch_times(program, process, site, display, timeout, work)
        if "switch_to_nav_ms" not in result:
            raise RuntimeError(f"{program.name}: the game page sent no navigation start (see {work}/output.log)")
        return result
    finally:
        peers.stop(process, work)


def loadavg():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--no-minibrowser", action="store_true")
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()

    client = os.path.join("bench", "orvessa_bench_client")
    builds = peers.parse_builds(args.builds, client, "switch")
    programs = [(name, peers.Program(name, peers.client_command(os.path.join(build, client)))) for name, build in builds]
    first_build = builds[0][1]
    if not args.no_minibrowser:
        programs.append(("MiniBrowser", peers.programs(first_build)["minibrowser"]))

    work_root = tempfile.mkdtemp(prefix="orvessa-switch-")
    xvfb, display, site, site_log = peers.start_display_and_site(first_build, args.port, work_root)
    results = {}
    try:
        log = peers.SiteLog(site_log)
        base = f"http://127.0.0.1:{args.port}"
        for run in range(args.runs):
            shift = run % len(programs)
            for name, program in programs[shift:] + programs[:shift]:
                load = loadavg()
                r = switch_run(program, base, display, log, args.timeout, work_root)
                for k, v in r.items():
                    results.setdefault((name, k), []).append(v)
                print(f"run {run + 1} {name}: switch {r['switch_ms']:.0f} ms "
                      f"(to navigation start {r['switch_to_nav_ms']:.0f}, then {r['switch_nav_to_load_ms']:.0f}), "
                      f"load {load}", flush=True)
        print()
        print(f"Medians of {args.runs} interleaved runs (ms; the pages' own clock):")
        med = {key: statistics.median(values) for key, values in results.items()}
        reference = med.get(("MiniBrowser", "switch_ms"))
        for name, _ in programs:
            line = (f"{name}: switch {med[(name, 'switch_ms')]:.0f}, to navigation start "
                    f"{med[(name, 'switch_to_nav_ms')]:.0f}, navigation start to load "
                    f"{med[(name, 'switch_nav_to_load_ms')]:.0f}")
            if reference and name != "MiniBrowser":
                line += f"; {med[(name, 'switch_ms')] / reference:.2f}x MiniBrowser's switch"
            print(line)
    finally:
        peers.stop_display_and_site(xvfb, site, work_root)


if __name__ == "__main__":
    main()

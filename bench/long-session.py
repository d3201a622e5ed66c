#!/usr/bin/env python3
"""The client's memory over a long game session: the bench client goes from
the demo site's login page to its game, which then runs on its own (the
sprites move, a game message comes every 20 s and flashes the vip button);
every interval the PSS and RSS of the client's own process and the PSS of its
whole tree are read from smaps_rollup. One or more builds, run after run in
turning order, under one Xvfb against the first build's demo site; each start
from a fresh copy of the binary, a fresh HOME and its own dbus-run-session
(peers.py's way).
Usage: bench/long-session.py --port N [--minutes M] [--interval S] [--runs R] [--mark K]
                             NAME=BUILD_DIR [NAME=BUILD_DIR...]
Each BUILD_DIR holds bench/orvessa_bench_client and demo/orvessa-demo, built
for the demo port N. Prints every sample, then per build the growth of the
client's process from minute K (default 5) to the last sample, and the tree's."""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import interleave  # noqa: E402
import peers  # noqa: E402


def rollup(pid):
    """Pss and Rss of one process in KiB (0 when it is gone)."""
    found = {"Pss": 0, "Rss": 0}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                key = line.split(":", 1)[0]
                if key in found:
                    found[key] = int(line.split()[1])
    except OSError:
        pass
    return found["Pss"], found["Rss"]


def sample(root):
    """(client PSS, client RSS, tree PSS) in MiB; the client is the orvessa process under dbus-run-session."""
    own_pss = own_rss = 0
    for pid, name, _ in peers.tree(root):
        if name.startswith("orvessa"):
            pss, rss = rollup(pid)
            own_pss += pss
            own_rss += rss
    return own_pss / 1024.0, own_rss / 1024.0, peers.tree_pss_mib(root)


def session(name, build, base, display, log, work_root, args):
    program = peers.Program(name, peers.client_command(os.path.join(build, "bench", "orvessa_bench_client")))
    log.skip_to_end()
    process, _, work = peers.spawn(program, base + "/login/?bench_autoplay=1", display, work_root, game=True)
    samples = []
    try:
        if log.wait_for("game", args.timeout) is None:
            raise RuntimeError(f"{name}: the game page did not load (see {work}/output.log)")
        started = time.monotonic()
        count = max(1, int(round(args.minutes * 60.0 / args.interval)))
        for n in range(1, count + 1):
            time.sleep(max(0.0, started + n * args.interval - time.monotonic()))
            if process.poll() is not None:
                raise RuntimeError(f"{name}: the client ended during the session (see {work}/output.log)")
            own_pss, own_rss, whole = sample(process.pid)
            minute = n * args.interval / 60.0
            samples.append((minute, own_pss, own_rss, whole))
            print(f"{name} minute {minute:g}: client PSS {own_pss:.1f} MiB, RSS {own_rss:.1f} MiB; "
                  f"tree PSS {whole:.1f} MiB; load {open('/proc/loadavg').read().split()[0]}", flush=True)
    finally:
        peers.stop(process, work)
    return samples


def at_minute(samples, minute):
    """The sample nearest the given minute."""
    return min(samples, key=lambda s: abs(s[0] - minute))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--minutes", type=float, default=30.0)
    parser.add_argument("--interval", type=float, default=60.0, help="seconds between samples")
    parser.add_argument("--mark", type=float, default=5.0, help="the minute the growth is counted from")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    builds = [b.split("=", 1) for b in args.builds]

    results = interleave.run_builds(builds, args.port, args.runs, "orvessa-long-session-",
                                    lambda *run: session(*run, args))
    print()
    for name, _ in builds:
        runs = results[name]
        first = [at_minute(s, args.mark) for s in runs]
        last = [s[-1] for s in runs]
        med = lambda rows, i: statistics.median(r[i] for r in rows)  # noqa: E731
        print(f"{name}: {len(runs)} run(s), medians; minute {first[0][0]:g} -> {last[0][0]:g}: "
              f"client PSS {med(first, 1):.1f} -> {med(last, 1):.1f} MiB "
              f"({med(last, 1) - med(first, 1):+.1f}), RSS {med(first, 2):.1f} -> {med(last, 2):.1f} MiB "
              f"({med(last, 2) - med(first, 2):+.1f}); tree PSS {med(first, 3):.1f} -> {med(last, 3):.1f} MiB "
              f"({med(last, 3) - med(first, 3):+.1f})")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""PSS of the client at its login page, for one or more builds, interleaved
run by run under one Xvfb against the demo site: the client's own process
and its whole tree (web and network processes). Reuses peers.py's way of
starting a program and reading smaps_rollup.
Usage: bench/login-memory.py --port N [--runs R] NAME=BUILD_DIR [NAME=BUILD_DIR...]
Each BUILD_DIR holds orvessa and demo/orvessa-demo; the first one's site is used."""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import interleave  # noqa: E402
import peers  # noqa: E402


def client_pss_mib(root):
    return sum(peers.pss_kib(pid) for pid, name, _ in peers.tree(root) if name == "orvessa") / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    builds = [b.split("=", 1) for b in args.builds]

    def one_run(name, build, base, display, log, work_root):
        program = peers.Program(name, peers.client_command(os.path.join(build, "orvessa")))
        log.skip_to_end()
        process, _, work = peers.spawn(program, base + "/login/", display, work_root)
        try:
            if log.wait_for("login", args.timeout) is None:
                raise RuntimeError(f"{name}: no load event of the login page")
            time.sleep(3.0)
            own, whole = client_pss_mib(process.pid), peers.tree_pss_mib(process.pid)
        finally:
            peers.stop(process, work)
        print(f"{name}: client {own:.1f} MiB, tree {whole:.1f} MiB", flush=True)
        return own, whole

    results = interleave.run_builds(builds, args.port, args.runs, "orvessa-memory-", one_run)
    for name, _ in builds:
        own = statistics.median(r[0] for r in results[name])
        whole = statistics.median(r[1] for r in results[name])
        print(f"{name}: median PSS at the login page: client process {own:.1f} MiB, tree {whole:.1f} MiB")

if __name__ == "__main__":
    main()

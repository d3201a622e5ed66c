"""Runs of several builds of the client in turning order under one Xvfb
against the first build's demo site (bench/login-memory.py, bench/long-session.py)."""
import tempfile

import peers


def run_builds(builds, port, runs, prefix, one_run):
    """builds: [(name, build dir)]. Calls one_run(name, build, base address,
    display, site log, work root) for each build, the order turning by one
    each run; returns name -> [what one_run returned, run by run]."""
    work_root = tempfile.mkdtemp(prefix=prefix)
    xvfb, display, site, site_log = peers.start_display_and_site(builds[0][1], port, work_root)
    results = {}
    try:
        log = peers.SiteLog(site_log)
        base = f"http://127.0.0.1:{port}"
        for run in range(runs):
            shift = run % len(builds)
            for name, build in builds[shift:] + builds[:shift]:
                print(f"run {run + 1} {name}", flush=True)
                results.setdefault(name, []).append(one_run(name, build, base, display, log, work_root))
    finally:
        peers.stop_display_and_site(xvfb, site, work_root)
    return results

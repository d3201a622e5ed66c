#!/usr/bin/env python3
"""Frame rate of a game scene of the demo site's own (many moving sprites, WebGL
or canvas 2D) in one or more builds of the client and in WebKitGTK's
MiniBrowser, interleaved run by run under one Xvfb, with the engine's default
compositing. Also the CPU of each program's own (UI) process, of the web
process and of the X server over the same window. Reuses peers.py's way of
starting a program (a fresh copy, a temporary HOME, its own dbus-run-session).
Run through bench/framerate.sh, which builds the site first."""
import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers  # noqa: E402

FRAMES = re.compile(r"/bench/loaded \d+ \(bench page=fps received=(\d+) t=\S+ o=\S+ frames=(\d+) ms=(\d+) size=(\d+)x(\d+)\)")
# peers.spawn turns the engine's compositing off for its own figures; this
# benchmark measures the player's default, so the program starts without it.
DEFAULT_COMPOSITING = ["env", "-u", "WEBKIT_DISABLE_COMPOSITING_MODE"]


def cpu_times(cpus):
    """(steal, all) jiffies summed over the given processors, from /proc/stat."""
    steal = whole = 0
    with open("/proc/stat") as f:
        for line in f:
            name, *fields = line.split()
            if name.startswith("cpu") and name[3:].isdigit() and int(name[3:]) in cpus:
                values = [int(v) for v in fields[:8]]
                steal += values[7]
                whole += sum(values)
    return steal, whole


class FrameLog(peers.SiteLog):
    def next_frames(self, timeout):
        """(receive ms, frames, ms, width, height) of the scene's next report."""
        deadline = time.monotonic() + timeout
        while True:
            start = self.offset
            if self.wait_for("fps", max(0.0, deadline - time.monotonic())) is None:
                return None
            with open(self.path, "rb") as f:
                f.seek(start)
                reports = FRAMES.findall(f.read(self.offset - start).decode())
            # A report without its figures (not the scene's) is passed over.
            if reports:
                return tuple(int(g) for g in reports[-1])


def client_program(name, build):
    binary = os.path.join(build, "bench", "orvessa_bench_client")
    make_copy = peers.client_command(binary)
    return peers.Program(name, lambda work, home, url: DEFAULT_COMPOSITING + make_copy(work, home, url))


def minibrowser_program():
    return peers.Program("MiniBrowser", lambda work, home, url: DEFAULT_COMPOSITING + [peers.MINIBROWSER, url])


def web_processes(root):
    """Every web process of the tree: the client's login page keeps its own
    beside the game's, and which one comes first is chance."""
    return [pid for pid, pname, _ in peers.tree(root) if pname.startswith("WebKitWebProces")]


def ticks_of(pids):
    """kind -> {pid: utime + stime} of each of the kind's processes that is there."""
    table = peers.processes()
    return {kind: {p: table[p][2] for p in group if p in table} for kind, group in pids.items()}


def window_size_for(window, page, first, display):
    """The size MiniBrowser's window needs for its page to be page (the
    client's game page): first is the page's size in the window as it is now,
    which tells the toolbar's height."""
    geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                         capture_output=True, text=True, env=dict(os.environ, DISPLAY=display)).stdout
    g = dict(line.split("=", 1) for line in geo.split() if "=" in line)
    return page[0] + int(g["WIDTH"]) - first[0], page[1] + int(g["HEIGHT"]) - first[1]


def measure(program, kind, url, display, log, args, work_root, xvfb_pid, page_size, barrier=None):
    """Starts the program on the scene, waits out the warm-up, then counts the
    scene's frames and the processes' CPU over the measuring window (with a
    barrier, one that starts when every program of the barrier is ready)."""
    is_client = program.name != "MiniBrowser"
    sprites = args.webgl_sprites if kind == "webgl" else args.canvas_sprites
    log.skip_to_end()
    if is_client:
        # The client's login page goes on to the scene as to the game.
        subprocess.run(["curl", "-fs", "-o", "/dev/null",
                        f"{url}/bench/game?scene={kind}&sprites={sprites}"], check=True)
        start_url = url + "/login/?bench_autoplay=1"
    else:
        start_url = f"{url}/user/play/scene/?kind={kind}&sprites={sprites}"
    process, _, work = peers.spawn(program, start_url, display, work_root)
    try:
        if log.wait_for("scene", args.timeout) is None:
            raise RuntimeError(f"{program.name}: the scene did not load (see {work}/output.log)")
        ui = peers.own_process(process.pid)
        window = wanted = None
        if not is_client and page_size:
            # The first report tells the page's size in the window as it opened.
            first = log.next_frames(args.timeout)
            window = peers.window_of(ui, display) if first else None
            if window:
                wanted = window_size_for(window, page_size, first[3:], display)
                peers.size_window(window, wanted, display)
        web = web_processes(process.pid)
        settle = time.monotonic() + args.warmup
        # A window that does not take the size in time (a loaded machine) is
        # asked again, then measured as it is: its size is in the result.
        give_up, again = settle + 20.0, settle + 5.0
        while True:
            report = log.next_frames(args.timeout)
            if report is None:
                raise RuntimeError(f"{program.name}: no frame report (see {work}/output.log)")
            now = time.monotonic()
            if now < settle:
                continue
            if not wanted or report[3:] == tuple(page_size) or now >= give_up:
                break
            if now >= again:
                peers.size_window(window, wanted, display)
                again = now + 5.0
        if barrier is not None:
            try:
                barrier.wait(args.timeout)
            except threading.BrokenBarrierError:
                raise RuntimeError(f"{program.name}: the program beside it did not get to its window") from None
        pids = {"ui": [ui] if ui else [], "web": web, "x": [xvfb_pid]}
        # On a virtual machine the host takes time from the processors this
        # runs on (steal): the frame rate follows it, whatever the program.
        cpus = os.sched_getaffinity(0)
        steal_before = cpu_times(cpus)
        before = ticks_of(pids)
        t0 = time.monotonic()
        frames = ms = 0
        size = None
        while ms < args.seconds * 1000:
            report = log.next_frames(args.timeout)
            if report is None:
                raise RuntimeError(f"{program.name}: the scene stopped reporting (see {work}/output.log)")
            frames += report[1]
            ms += report[2]
            size = report[3:]
        after = ticks_of(pids)
        steal_after = cpu_times(cpus)
        elapsed = time.monotonic() - t0
        result = {"fps": frames * 1000.0 / ms, "width": size[0], "height": size[1]}
        if steal_after[1] > steal_before[1]:
            result["steal"] = (steal_after[0] - steal_before[0]) * 100.0 / (steal_after[1] - steal_before[1])
        for k in pids:
            # A process that ended in the window (a page's spare web process
            # going away) is left out rather than the whole figure.
            both = [p for p in before[k] if p in after[k]]
            if both:
                used = sum(after[k][p] - before[k][p] for p in both)
                result[k + "_cpu"] = used / peers.CLK_TCK / elapsed * 100.0
        # On a loaded machine the frame rate moves with the load: the UI
        # process's CPU time per frame drawn compares programs whatever it is.
        if "ui_cpu" in result and result["fps"]:
            result["ui_ms_per_frame"] = result["ui_cpu"] * 10.0 / result["fps"]
        return result
    finally:
        peers.stop(process, work)


def measure_together(programs, kind, places, args, work_root, page_size):
    """Every program on the scene at the same time, each on a display and a
    site of its own, measured over the same window: the host's share of the
    machine falls on all of them alike. Returns program name -> result or
    the RuntimeError it met."""
    barrier = threading.Barrier(len(programs))
    out = {}

    def one(program):
        url, display, log, xvfb_pid = places[program.name]
        try:
            out[program.name] = measure(program, kind, url, display, log, args, work_root, xvfb_pid,
                                        page_size if program.name == "MiniBrowser" else None, barrier)
        except RuntimeError as error:
            barrier.abort()
            out[program.name] = error

    threads = [threading.Thread(target=one, args=(p,)) for p in programs]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return out


def build_port(build):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("ORVESSA_DEMO_PORT:"):
                return int(line.split("=", 1)[1])
    raise RuntimeError(f"{build}: no ORVESSA_DEMO_PORT in its CMakeCache.txt")


def main():
    # Stopped from outside, the display, the site and the program still go.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("framerate: stopped"))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--client", action="append", required=True, metavar="NAME=BUILD_DIR",
                        help="a client build (repeatable); all built for the same demo port")
    parser.add_argument("--site", required=True, help="build folder whose demo/orvessa-demo serves the scenes")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--scenes", default="webgl,canvas")
    parser.add_argument("--webgl-sprites", type=int, default=3000)
    # Canvas 2D draws each sprite on the CPU: fewer of them keep the scene near
    # the display's rate, where what the client adds shows.
    parser.add_argument("--canvas-sprites", type=int, default=500)
    parser.add_argument("--warmup", type=float, default=4.0, help="seconds of the scene before measuring")
    parser.add_argument("--seconds", type=float, default=10.0, help="measuring window")
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--no-minibrowser", action="store_true")
    parser.add_argument("--together", action="store_true",
                        help="run one client and MiniBrowser at the same time, each on its own display and site")
    parser.add_argument("--md", help="also write the report here")
    args = parser.parse_args()

    clients = peers.parse_builds(args.client, os.path.join("bench", "orvessa_bench_client"), "framerate")
    ports = {build_port(build) for _, build in clients}
    if len(ports) != 1:
        sys.exit("framerate: every client must be built for the same demo port, not " + str(sorted(ports)))
    port = ports.pop()
    programs = [client_program(name, build) for name, build in clients]
    if not args.no_minibrowser:
        programs.append(minibrowser_program())
    scenes = [s for s in args.scenes.split(",") if s]

    if args.together and (len(programs) != 2 or args.no_minibrowser):
        sys.exit("framerate: --together takes one --client, and MiniBrowser")

    work_root = tempfile.mkdtemp(prefix="orvessa-framerate-")
    xvfb, display, site, site_log = peers.start_display_and_site(args.site, port, work_root)
    beside = None
    if args.together:
        # MiniBrowser's own display and site: the client's login page is built
        # for the first site's port, MiniBrowser opens its scene on any.
        os.makedirs(os.path.join(work_root, "beside"))
        beside = peers.start_display_and_site(args.site, port + 1, os.path.join(work_root, "beside"))
    results = {}
    by_run = {}  # (run, scene) -> program -> result, for ratios paired within a run
    loads = []
    lines = []

    def say(text):
        print(text, flush=True)
        lines.append(text)

    try:
        if site.poll() is not None:
            sys.exit("framerate: the demo site did not start: " + open(site_log).read())
        log = FrameLog(site_log)
        url = f"http://127.0.0.1:{port}"
        failures = 0
        page_size = {}  # per scene: the client's game page, which MiniBrowser's is made to match
        if beside:
            if beside[2].poll() is not None:
                sys.exit("framerate: the second demo site did not start: " + open(beside[3]).read())
            places = {programs[0].name: (url, display, log, xvfb.pid),
                      "MiniBrowser": (f"http://127.0.0.1:{port + 1}", beside[1], FrameLog(beside[3]), beside[0].pid)}
            for kind in scenes:
                # The client's page size, which MiniBrowser's window is then made to.
                try:
                    r = measure(programs[0], kind, url, display, log, args, work_root, xvfb.pid, None)
                except RuntimeError as error:
                    sys.exit(f"framerate: the client's first start failed: {error}")
                page_size[kind] = (r["width"], r["height"])
                say(f"{kind}: the client's page is {r['width']}x{r['height']} (a first start, not counted)")
        for run in range(args.runs):
            shift = run % len(programs)
            order = programs[shift:] + programs[:shift]
            # The clients first within a run only to learn the page's size on
            # the very first run; after that the order turns as it should.
            if run == 0 and not args.no_minibrowser:
                order = programs
            for kind in scenes:
                together = measure_together(programs, kind, places, args, work_root, page_size[kind]) if beside else {}
                for program in order:
                    load = os.getloadavg()[0]
                    try:
                        if beside:
                            r = together[program.name]
                            if isinstance(r, RuntimeError):
                                raise r
                        else:
                            r = measure(program, kind, url, display, log, args, work_root, xvfb.pid,
                                        page_size.get(kind) if program.name == "MiniBrowser" else None)
                    except RuntimeError as error:
                        # One start that fails (a loaded machine) does not end the others.
                        failures += 1
                        say(f"run {run + 1} {kind} {program.name}: failed: {error}, load {load:.2f}")
                        continue
                    if program.name != "MiniBrowser":
                        page_size.setdefault(kind, (r["width"], r["height"]))
                    r["load"] = load
                    loads.append(load)
                    # A page of another size than the client's draws another amount.
                    counted = page_size.get(kind) == (r["width"], r["height"])
                    if counted:
                        for k, v in r.items():
                            results.setdefault((kind, program.name, k), []).append(v)
                        by_run.setdefault((run, kind), {})[program.name] = r
                    say(f"run {run + 1} {kind} {program.name}: {r['fps']:.1f} fps at {r['width']}x{r['height']}, "
                        f"UI {r.get('ui_cpu', 0):.1f}% web {r.get('web_cpu', 0):.1f}% X {r.get('x_cpu', 0):.1f}% "
                        f"of a core, steal {r.get('steal', 0):.0f}%, load {load:.2f}" + ("" if counted else " (another page size: not counted)"))
        say("")
        say(f"Medians of {args.runs} " + ("runs of the two programs at the same time" if beside else "interleaved runs") + f", {args.webgl_sprites} WebGL / {args.canvas_sprites} canvas sprites, {args.seconds:g} s windows after "
            f"{args.warmup:g} s; load average (1 min) during the runs: median {statistics.median(loads):.2f}, "
            f"{min(loads):.2f} to {max(loads):.2f}.")
        say("")
        say(f"Failed starts: {failures}. Counted runs: " + ", ".join(f"{kind} {p.name} {len(results.get((kind, p.name, 'fps'), []))}"
                                         for kind in scenes for p in programs) + ".")
        say("")
        say("| Scene | Program | fps | UI process CPU (% of a core) | web process CPU | X server CPU | "
            "UI CPU ms per frame | fps / MiniBrowser's | UI CPU / MiniBrowser's | UI ms per frame / MiniBrowser's |")
        say("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
        med = {k: statistics.median(v) for k, v in results.items()}
        for kind in scenes:
            peer_fps = med.get((kind, "MiniBrowser", "fps"))
            peer_cpu = med.get((kind, "MiniBrowser", "ui_cpu"))
            for program in programs:
                n = program.name
                fps, cpu = med.get((kind, n, "fps")), med.get((kind, n, "ui_cpu"))
                fps_ratio = f"{fps / peer_fps:.3f}" if fps and peer_fps and n != "MiniBrowser" else "-"
                cpu_ratio = f"{cpu / peer_cpu:.2f}" if cpu is not None and peer_cpu and n != "MiniBrowser" else "-"
                per_frame, peer_per_frame = med.get((kind, n, "ui_ms_per_frame")), med.get((kind, "MiniBrowser", "ui_ms_per_frame"))
                frame_ratio = f"{per_frame / peer_per_frame:.2f}" if per_frame and peer_per_frame and n != "MiniBrowser" else "-"
                say(f"| {kind} | {n} | {fps or 0:.1f} | {cpu or 0:.1f} | {med.get((kind, n, 'web_cpu'), 0):.1f} | "
                    f"{med.get((kind, n, 'x_cpu'), 0):.1f} | {per_frame or 0:.2f} | {fps_ratio} | {cpu_ratio} | {frame_ratio} |")
        steals = [v for (kind, n, k), vs in results.items() if k == "steal" for v in vs]
        if steals:
            say("")
            say(f"Steal (time the host took from this run's processors) over the windows: median {statistics.median(steals):.0f}%, "
                f"{min(steals):.0f}% to {max(steals):.0f}%.")
        if not args.no_minibrowser:
            # Within one run the two programs met nearly the same machine: the
            # median of those paired ratios moves less than a ratio of medians.
            say("")
            say("Paired within each run, medians (range): client / MiniBrowser.")
            say("")
            say("| Scene | Program | pairs | fps | fps per web-process CPU |")
            say("|---|---|---:|---|---|")
            for kind in scenes:
                for program in programs:
                    if program.name == "MiniBrowser":
                        continue
                    fps_r, eff_r = [], []
                    for (run, k), got in sorted(by_run.items()):
                        a, b = got.get(program.name), got.get("MiniBrowser")
                        if k != kind or not a or not b or not b["fps"]:
                            continue
                        fps_r.append(a["fps"] / b["fps"])
                        if a.get("web_cpu") and b.get("web_cpu"):
                            eff_r.append((a["fps"] / a["web_cpu"]) / (b["fps"] / b["web_cpu"]))

                    def cell(v):
                        return f"{statistics.median(v):.3f} ({min(v):.2f}-{max(v):.2f})" if v else "-"
                    say(f"| {kind} | {program.name} | {len(fps_r)} | {cell(fps_r)} | {cell(eff_r)} |")
        if args.md:
            with open(args.md, "w") as f:
                f.write("# Frame rate of the demo scenes\n\n" + "\n".join(lines) + "\n")
    finally:
        if beside:
            peers.stop_display_and_site(beside[0], beside[2], os.path.join(work_root, "beside"))
        peers.stop_display_and_site(xvfb, site, work_root)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Start-up, memory, switch to the game and idle cost of the client against
the programs a player could use instead, on the demo site's pages, under one
Xvfb. Run through bench/peers.sh, which builds what it needs first."""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
CLK_TCK = os.sysconf("SC_CLK_TCK")
BEACON = re.compile(r"/bench/loaded \d+ \(bench page=([a-z0-9_?-]+) received=(\d+) t=(\d+|\?) o=(\d+|\?)")


def now_ms():
    return time.time_ns() / 1e6


# ---- the process tree -------------------------------------------------------

def processes():
    """pid -> (ppid, name, utime+stime ticks) of every process."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        table[int(entry)] = (int(fields[1]), name, int(fields[11]) + int(fields[12]))
    return table


def tree(root):
    """The root and its descendants, without the session's own bus daemon."""
    table = processes()
    children = {}
    for pid, (ppid, _, _) in table.items():
        children.setdefault(ppid, []).append(pid)
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        if pid in table:
            found.append(pid)
        todo.extend(children.get(pid, []))
    return [(pid, table[pid][1], table[pid][2]) for pid in found if table[pid][1] != "dbus-daemon"]


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def tree_pss_mib(root):
    return sum(pss_kib(pid) for pid, _, _ in tree(root)) / 1024.0


def web_processes(root):
    """WebKit web processes, or Chromium renderers, in the tree."""
    count = 0
    for pid, name, _ in tree(root):
        if name.startswith("WebKitWebProces"):
            count += 1
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if b"--type=renderer" in f.read():
                    count += 1
        except OSError:
            pass
    return count


def tree_cpu_share(root, seconds):
    """Share of one core the tree used over the next `seconds` (processes seen at either end)."""
    before = {pid: ticks for pid, _, ticks in tree(root)}
    start = time.monotonic()
    time.sleep(seconds)
    after = {pid: ticks for pid, _, ticks in tree(root)}
    elapsed = time.monotonic() - start
    # A process that ended meanwhile is not counted: its last ticks are gone with it.
    used = sum(after[p] - before.get(p, 0) for p in after)
    return used / CLK_TCK / elapsed


# ---- wake-ups and the program's own process ---------------------------------

def own_process(root):
    """The program's own (UI) process: the first process below the session
    launcher that is neither the bus daemon nor an engine helper."""
    table = processes()
    children = {}
    for pid, (ppid, _, _) in table.items():
        children.setdefault(ppid, []).append(pid)
    todo = list(children.get(root, []))
    while todo:
        pid = todo.pop(0)
        name = table[pid][1]
        if name not in ("dbus-daemon", "dbus-run-session") and not name.startswith("WebKit"):
            return pid
        todo.extend(sorted(children.get(pid, [])))
    return None


def thread_switches(pid, tid=None, kinds=("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
    """Context switches of one thread (the main one by default): voluntary and
    involuntary, or only the kinds asked for."""
    try:
        with open(f"/proc/{pid}/task/{tid or pid}/status") as f:
            total = 0
            for line in f:
                if line.startswith(kinds):
                    total += int(line.split()[1])
            return total
    except OSError:
        return None


def tree_thread_switches(root):
    """(pid, tid) -> context switches of every thread in the tree."""
    out = {}
    for pid, _, _ in tree(root):
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            n = thread_switches(pid, int(tid))
            if n is not None:
                out[(pid, int(tid))] = n
    return out


def wakeups(root, seconds):
    """Wake-ups over `seconds` of the main threads of the web processes
    (summed), of the program's own main thread, and of every thread of the
    tree: the growth of their context switches (a thread that sleeps and is
    woken counts one)."""
    web = [pid for pid, name, _ in tree(root) if name.startswith("WebKitWebProces")]
    ui = own_process(root)
    before_web = {pid: thread_switches(pid) for pid in web}
    voluntary = ("voluntary_ctxt_switches:",)
    before_vol = {pid: thread_switches(pid, kinds=voluntary) for pid in web}
    before_ui = thread_switches(ui) if ui else None
    before_all = tree_thread_switches(root)
    time.sleep(seconds)
    after_all = tree_thread_switches(root)
    result = {}
    per_web = [thread_switches(pid) - n for pid, n in before_web.items()
               if n is not None and thread_switches(pid) is not None]
    if per_web:
        result["wake_web"] = float(sum(per_web))
        # Without the switches a busy machine forces on a running thread.
        result["wake_web_vol"] = float(sum(thread_switches(pid, kinds=voluntary) - n for pid, n in before_vol.items()
                                           if n is not None and thread_switches(pid, kinds=voluntary) is not None))
    if before_ui is not None and thread_switches(ui) is not None:
        result["wake_ui"] = float(thread_switches(ui) - before_ui)
    result["wake_tree"] = float(sum(n - before_all[k] for k, n in after_all.items() if k in before_all))
    return result


def tree_and_own_cpu(root, seconds):
    """Shares of one core the tree and the program's own process used over
    the next `seconds`, in the same window."""
    pid = own_process(root)
    before = {p: ticks for p, _, ticks in tree(root)}
    start = time.monotonic()
    time.sleep(seconds)
    after = {p: ticks for p, _, ticks in tree(root)}
    elapsed = time.monotonic() - start
    whole = sum(after[p] - before.get(p, 0) for p in after) / CLK_TCK / elapsed
    own = (after[pid] - before[pid]) / CLK_TCK / elapsed if pid in before and pid in after else None
    return whole, own


# ---- the demo site's log ----------------------------------------------------

class SiteLog:
    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.origin = None  # navigation start the last beacon reported, page clock
        self.page_time = None  # the moment the last beacon reported, page clock

    def skip_to_end(self):
        self.offset = os.path.getsize(self.path)

    def wait_for(self, page, timeout):
        """Receive time (ms since the epoch) of the next beacon of `page`."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with open(self.path) as f:
                f.seek(self.offset)
                while True:
                    line = f.readline()
                    if not line.endswith("\n"):
                        break
                    self.offset += len(line.encode())
                    m = BEACON.search(line)
                    if m and m.group(1) == page:
                        self.page_time = float(m.group(3)) if m.group(3) != "?" else None
                        self.origin = float(m.group(4)) if m.group(4) != "?" else None
                        return float(m.group(2))
            time.sleep(0.005)
        return None


# ---- the programs -----------------------------------------------------------

class Program:
    def __init__(self, name, command, game_command=None):
        self.name = name
        self.command = command  # (binary-copy folder, home, url) -> argv
        self.game_command = game_command or command  # the same, for the game page


def client_command(binary):
    def build(work, home, url):
        copy = os.path.join(work, "orvessa")
        shutil.copy2(binary, copy)
        return [copy]
    return build


def programs(build_dir):
    chromium_sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []
    return {
        "client": Program("client", client_command(os.path.join(build_dir, "orvessa"))),
        "client-game": Program("client", client_command(os.path.join(build_dir, "bench", "orvessa_bench_client"))),
        # The game page at the client's game window's size: the screen.
        "minibrowser": Program("MiniBrowser", lambda work, home, url: [MINIBROWSER, url],
                               lambda work, home, url: [MINIBROWSER, "--full-screen", url]),
        "surf": Program("surf", lambda work, home, url: ["surf", url]),
        "chromium": Program("Chromium --app", lambda work, home, url: [
            "chromium", "--app=" + url, "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--user-data-dir=" + os.path.join(home, "chromium")]
            + chromium_sandbox),
    }


def spawn(program, url, display, work_root, game=False, launcher=None):
    """The program in its own dbus-run-session from a fresh HOME; `launcher`,
    given the run's folder, returns the argv that goes before the program's
    inside the session."""
    work = tempfile.mkdtemp(prefix="run-", dir=work_root)
    home = os.path.join(work, "home")
    os.makedirs(home, mode=0o700)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("DBUS_", "XDG_", "WAYLAND"))}
    env.update(HOME=home, DISPLAY=display, WEBKIT_DISABLE_COMPOSITING_MODE="1",
               XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share",
               XDG_CACHE_HOME=home + "/.cache", XDG_STATE_HOME=home + "/.local/state",
               XDG_RUNTIME_DIR=work)
    os.chmod(work, 0o700)
    argv = (["dbus-run-session", "--"] + (launcher(work) if launcher else [])
            + (program.game_command if game else program.command)(work, home, url))
    log = open(os.path.join(work, "output.log"), "w")
    start = now_ms()
    process = subprocess.Popen(argv, env=env, cwd=work, stdout=log, stderr=subprocess.STDOUT,
                               start_new_session=True)
    return process, start, work


SESSION_START = os.path.join(os.path.dirname(os.path.abspath(__file__)), "session-start.py")


def prepared_session(work):
    """A spawn launcher: the session is made a player's desktop session
    (session-start.py) before the program starts in it."""
    return [sys.executable, SESSION_START, os.path.join(work, "exec-time")]


def exec_time(work):
    """When the program of a prepared session started (ms since the epoch)."""
    with open(os.path.join(work, "exec-time")) as f:
        return float(f.read())


def stop(process, work):
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass
    # Engine helpers left behind by a program that did not wait for them.
    for pid, _, _ in tree(process.pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()
    shutil.rmtree(work, ignore_errors=True)


# ---- the display and the site ---------------------------------------------

def start_display_and_site(build, port, work_root, screen="1920x1080x24"):
    """An Xvfb and the build's demo site on port, logging into work_root/site.log."""
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
    display = ":" + xvfb.stdout.readline().decode().strip()
    site_log = os.path.join(work_root, "site.log")
    site = subprocess.Popen([os.path.join(build, "demo", "orvessa-demo"), "--port", str(port)],
                            stdout=open(site_log, "w"), stderr=subprocess.STDOUT, start_new_session=True)
    for _ in range(100):
        if os.path.getsize(site_log) > 0:
            break
        time.sleep(0.05)
    return xvfb, display, site, site_log


def stop_display_and_site(xvfb, site, work_root):
    for p in (site, xvfb):
        try:
            os.killpg(p.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        p.wait()
    shutil.rmtree(work_root, ignore_errors=True)


# ---- the measurements -------------------------------------------------------

def login_run(program, base, display, site, args, work_root):
    """Start-up, memory and idle CPU at the login page."""
    site.skip_to_end()
    # Timed from the program's start in a session that runs what a desktop's does (bench/startup.py).
    process, _, work = spawn(program, base + "/login/", display, work_root, launcher=prepared_session)
    try:
        loaded = site.wait_for("login", args.timeout)
        if loaded is None:
            raise RuntimeError(f"{program.name}: no load event of the login page (see {work}/output.log)")
        result = {"startup_ms": loaded - exec_time(work)}
        if "login" in args.only or "idle" in args.only:
            time.sleep(max(0.0, 3.0 - (now_ms() - loaded) / 1000.0))
        if "login" in args.only:
            result["login_pss_mib"] = tree_pss_mib(process.pid)
            result["login_webprocs"] = web_processes(process.pid)
        if "idle" in args.only:
            result["login_idle_cpu"] = tree_cpu_share(process.pid, args.idle_seconds) * 100.0
        return result
    finally:
        stop(process, work)


def window_of(pid, display):
    env = dict(os.environ, DISPLAY=display)
    for _ in range(100):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                             capture_output=True, text=True, env=env).stdout.split()
        if out:
            return out[-1]
        time.sleep(0.1)
    return None


def size_window(window, size, display):
    env = dict(os.environ, DISPLAY=display)
    subprocess.run(["xdotool", "windowmove", window, "0", "0"], env=env)
    subprocess.run(["xdotool", "windowsize", window, str(size[0]), str(size[1])], env=env)


def switch_times(program, process, site, display, timeout, work):
    """The switch of a program started on the autoplay login page: its times,
    and when the game page's load beacon arrived."""
    # The login page goes to the game a second after its load event and
    # says when; the times are the pages' own (the same clock as ours).
    login = site.wait_for("login", timeout)
    if login is not None and program.name == "MiniBrowser":
        # Its --full-screen needs a window manager: without one it opens at
        # 1024 x 768, and its game page would draw and hold a third of the
        # client's maximised page. The screen's size instead.
        window = window_of(own_process(process.pid), display)
        if window:
            size_window(window, (1920, 1080), display)
    leave = site.wait_for("leave", timeout) if login is not None else None
    left = site.page_time
    game = site.wait_for("game", timeout) if leave is not None else None
    if game is None or left is None or site.page_time is None:
        raise RuntimeError(f"{program.name}: the game page did not load (see {work}/output.log)")
    result = {"switch_ms": site.page_time - left}
    # Split at the game page's navigation start: before it, the program
    # (the client opens its game window); after it, the engine loads the page.
    if site.origin is not None:
        result["switch_to_nav_ms"] = site.origin - left
        result["switch_nav_to_load_ms"] = site.page_time - site.origin
    return result, game


def game_run(program, base, display, site, args, work_root):
    """Login page to game page, then the game page's memory and CPU."""
    site.skip_to_end()
    process, start, work = spawn(program, base + "/login/?bench_autoplay=1", display, work_root, game=True)
    try:
        result, game = switch_times(program, process, site, display, args.timeout, work)
        time.sleep(max(0.0, args.game_seconds - (now_ms() - game) / 1000.0))
        result["game_pss_mib"] = tree_pss_mib(process.pid)
        result["game_webprocs"] = web_processes(process.pid)
        whole, own = tree_and_own_cpu(process.pid, args.idle_seconds)
        result["game_cpu"] = whole * 100.0
        if own is not None:
            result["game_own_cpu"] = own * 100.0
        return result
    finally:
        stop(process, work)


def start_window_manager(display):
    """openbox on the display, if installed: the window that opens gets the
    focus as on a player's desktop (without one, which page holds the focus,
    and so whether a caret blinks, depends on where the pointer happens to be)."""
    if not shutil.which("openbox"):
        return None
    env = dict(os.environ, DISPLAY=display)
    # The last run's manager may have left its mark on the root window.
    subprocess.run(["xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True)
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          start_new_session=True)
    # Ready once it owns the screen's window-manager selection.
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and wm.poll() is None:
        probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True, text=True)
        if "window id" in probe.stdout:
            break
        time.sleep(0.05)
    return wm


def wakeups_run(program, base, display, site, args, work_root):
    """Wake-ups at the idle login page, after it has been idle a while, under a window manager."""
    site.skip_to_end()
    wm = start_window_manager(display)
    process, start, work = spawn(program, base + "/login/", display, work_root)
    try:
        loaded = site.wait_for("login", args.timeout)
        if loaded is None:
            raise RuntimeError(f"{program.name}: no load event of the login page (see {work}/output.log)")
        time.sleep(max(0.0, args.settle_seconds - (now_ms() - loaded) / 1000.0))
        return wakeups(process.pid, args.wake_seconds)
    finally:
        stop(process, work)
        if wm:
            try:
                os.killpg(wm.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            wm.wait()


# ---- the report -------------------------------------------------------------

METRICS = [
    # key, label, unit, scenario, goal (ratio of the peer's figure the client may reach, per peer)
    ("startup_ms", "Start-up to the login page's load event", "ms", "login"),
    ("login_pss_mib", "Memory (PSS of the tree) 3 s after the login page loaded", "MiB", "login"),
    ("login_idle_cpu", "CPU while the login window is idle", "% of a core", "login"),
    ("login_webprocs", "Web processes at the login page", "", "login"),
    ("switch_ms", "Login page's navigation to the game until the game page's load event", "ms", "game"),
    ("switch_to_nav_ms", "… of which up to the game page's navigation start", "ms", "game"),
    ("switch_nav_to_load_ms", "… of which navigation start to load event", "ms", "game"),
    ("game_pss_mib", "Memory (PSS of the tree) with the game page running", "MiB", "game"),
    ("game_cpu", "CPU with the game page running", "% of a core", "game"),
    ("game_own_cpu", "CPU of the program's own (UI) process with the game page running", "% of a core", "game"),
    ("game_webprocs", "Web processes at the game page", "", "game"),
    ("wake_web", "Wake-ups of the web process's main thread in 20 s, idle login page", "", "wakeups"),
    ("wake_web_vol", "… of which voluntary (the thread slept and was woken)", "", "wakeups"),
    ("wake_ui", "Wake-ups of the program's own main thread in 20 s, idle login page", "", "wakeups"),
    ("wake_tree", "Wake-ups of every thread of the tree in 20 s, idle login page", "", "wakeups"),
]

# Which part of a run (--only) each figure comes from.
PART = {"startup_ms": "startup", "login_pss_mib": "login", "login_webprocs": "login", "login_idle_cpu": "idle",
        "wake_web": "wakeups", "wake_web_vol": "wakeups", "wake_ui": "wakeups", "wake_tree": "wakeups"}
PARTS = ("startup", "login", "idle", "game", "wakeups")
# Peers each scenario runs: the game page full screen in MiniBrowser only;
# wake-ups of a web process only where there is a WebKit one.
SCENARIO_PEERS = {"login": None, "game": {"minibrowser"}, "wakeups": {"minibrowser", "surf"}}


def part_of(key, scenario):
    return PART.get(key, "game" if scenario == "game" else scenario)

PLOT_LABEL = {"startup_ms": "Start-up", "login_pss_mib": "Memory, login page", "switch_ms": "Switch to the game",
              "game_pss_mib": "Memory, game page", "login_idle_cpu": "CPU, idle login"}

GOALS = {
    ("startup_ms", "minibrowser"): 1.0, ("startup_ms", "surf"): 1.0, ("startup_ms", "chromium"): 1.0,
    ("login_pss_mib", "minibrowser"): 1.05, ("login_pss_mib", "chromium"): 0.65,
    ("switch_ms", "minibrowser"): 1.2,
}


def fmt(value):
    if value is None:
        return "n/a"
    if abs(value) >= 100:
        return f"{value:.0f}"
    if abs(value) >= 10:
        return f"{value:.1f}"
    return f"{value:.2f}"


def medians(results):
    return {(prog, key): (statistics.median(values), len(values)) for (prog, key), values in results.items() if values}


def cell(entry):
    """A median with its run count beside it."""
    return "n/a" if entry is None else f"{fmt(entry[0])} (n={entry[1]})"


def report(results, args, clients, peers, out_md, out_png, info):
    med = medians(results)
    lines_goal = []
    names = [name for name, _ in clients]
    first = names[0]
    lines = ["# Client against its peers", "",
             f"Medians of up to {args.runs} runs per program (the run count beside each), interleaved run by run, "
             f"under one Xvfb ({info['screen']}), on the demo site's login page (and the game page for the switch). "
             f"The ratio is a client's figure divided by the peer's (or by the first client's): below 1.0 it uses less.", "",
             f"Game page figures after {args.game_seconds:g} s of the game; CPU over {args.idle_seconds:g} s. "
             f"The switch: the login page goes to the game a second after its load event; timed from that "
             f"navigation to the game page's load event, on the pages' own clock. MiniBrowser runs the game "
             f"scenario full screen, the size of the client's maximised game window. Wake-ups: the growth of a "
             f"thread's voluntary and involuntary context switches over {args.wake_seconds:g} s, after the login "
             f"page has been idle {args.settle_seconds:g} s (web processes' main threads summed).",
             "", f"Machine: {info['cpu']}, {info['cores']} cores. Engine: WebKitGTK {info['webkit']}; "
             f"surf {info['surf']}; Chromium {info['chromium']}. Load average at the start: {info['load_start']}; "
             f"at the end: {info['load_end']}.", ""]
    if len(clients) > 1:
        lines += ["Clients: " + ", ".join(f"{n} = build {os.path.basename(os.path.normpath(b))}" for n, b in clients)
                  + f"; the demo site is {first}'s.", ""]
    header = "| Measure |" + "".join(f" {n} |" for n in names)
    rule = "|---|" + "---:|" * len(names)
    for n in names[1:]:
        header += f" {n} / {first} |"
        rule += "---:|"
    for p in peers:
        header += f" {PROG_LABEL[p]} |" + "".join(f" {n} / {PROG_LABEL[p]} |" for n in names)
        rule += "---:|" * (1 + len(names))
    lines += [header, rule]
    plot_rows = []
    for key, label, unit, scenario in METRICS:
        if part_of(key, scenario) not in args.only:
            continue
        label = label.replace("in 20 s", f"in {args.wake_seconds:g} s")
        key_of = (lambda n: n + "-game") if scenario == "game" else (lambda n: n)
        c = {n: med.get((key_of(n), key)) for n in names}
        if all(v is None for v in c.values()) and not any((p, key) in med for p in peers):
            continue
        row = f"| {label}{' (' + unit + ')' if unit else ''} |" + "".join(f" {cell(c[n])} |" for n in names)
        for n in names[1:]:
            ratio = c[n][0] / c[first][0] if c[n] and c[first] and c[first][0] else None
            row += f" {fmt(ratio)} |"
        allowed = SCENARIO_PEERS.get(scenario)
        for p in peers:
            if allowed is not None and p not in allowed:
                row += " – |" * (1 + len(names))
                continue
            v = med.get((p, key))
            row += f" {cell(v)} |"
            goal = GOALS.get((key, p))
            for n in names:
                ratio = c[n][0] / v[0] if c[n] and v and v[0] else None
                mark = ""
                if ratio is not None and goal is not None:
                    mark = f" (goal ≤ {goal:g}: {'met' if ratio <= goal else 'missed'})"
                row += f" {fmt(ratio)}{mark} |"
                if ratio is not None and key in PLOT_LABEL and n == first:
                    plot_rows.append((PLOT_LABEL[key], PROG_LABEL[p], ratio))
            if key == "wake_web" and v is not None:
                for n in names:
                    if c[n]:
                        lines_goal.append(f"{n}: {fmt(c[n][0])} against {PROG_LABEL[p]}'s {fmt(v[0])} + 5 — "
                                          f"{'met' if c[n][0] <= v[0] + 5 else 'missed'}")
        lines.append(row)
    lines.append("")
    if "idle" in args.only:
        for n in names:
            idle = med.get((n, "login_idle_cpu"))
            lines.append(f"Idle goal ({n} under 1% of a core at the idle login window): "
                         + ("n/a" if idle is None else f"{idle[0]:.2f}% — {'met' if idle[0] < 1.0 else 'missed'}") + ".")
    if lines_goal:
        lines.append("Wake-up goal (the web process's main thread at most the peer's + 5): " + "; ".join(lines_goal) + ".")
    if "game" in args.only:
        lines.append("Web processes at the game page (client, login and game windows both open): "
                     + ", ".join(f"{n} {cell(med.get((n + '-game', 'game_webprocs')))}" for n in names) + ".")
    lines += ["", "Every run's figures:", "", "| Program | Measure | Runs |", "|---|---|---|"]
    for (prog, key), values in sorted(results.items()):
        lines.append(f"| {prog} | {key} | {' '.join(fmt(v) for v in values)} |")
    with open(out_md, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))
    plot(plot_rows, out_png)


def plot(rows, out_png):
    if not rows or not shutil.which("gnuplot"):
        print("peers: no gnuplot, no plot", file=sys.stderr)
        return
    measures = []
    for m, _, _ in rows:
        if m not in measures:
            measures.append(m)
    peers = []
    for _, p, _ in rows:
        if p not in peers:
            peers.append(p)
    value = {(m, p): r for m, p, r in rows}
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "ratios.dat")
        with open(data, "w") as f:
            f.write("measure " + " ".join(f'"{p}"' for p in peers) + "\n")
            for m in measures:
                f.write(f'"{m}" ' + " ".join(f"{value[(m, p)]:.3f}" if (m, p) in value else "NaN" for p in peers) + "\n")
        script = f"""
set terminal pngcairo size 1100,560 font "DejaVu Sans,10"
set output "{out_png}"
set title "Client's figure / peer's figure (median; below 1 the client is ahead)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set yrange [0:*]
set grid ytics
set key top left
set xtics scale 0
set arrow from graph 0, first 1 to graph 1, first 1 nohead dt 2 lw 2 lc rgb "#aa0000"
plot for [i=2:{len(peers) + 1}] "{data}" using i:xtic(1) title columnheader(i)
"""
        subprocess.run(["gnuplot"], input=script, text=True, check=True)


PROG_LABEL = {"client": "client", "client-game": "client", "minibrowser": "MiniBrowser",
              "surf": "surf", "chromium": "Chromium --app"}


def version(argv):
    try:
        out = subprocess.run(argv, capture_output=True, text=True, timeout=20).stdout.strip()
        return out.splitlines()[0] if out else "?"
    except (OSError, subprocess.TimeoutExpired):
        return "?"


def parse_builds(texts, binary, who):
    """[(name, absolute build dir)] from NAME=BUILD_DIR texts, each build holding binary."""
    builds = []
    for given in texts:
        name, sep, path = given.partition("=")
        if not sep or not name or not os.path.isfile(os.path.join(path, binary)):
            sys.exit(f"{who}: {given}: want NAME=BUILD_DIR with BUILD_DIR/{binary}")
        builds.append((name, os.path.abspath(path)))
    return builds


def parse_clients(args):
    """[(name, build dir)]: the --client options in order, or "client" = --build."""
    clients = []
    for given in args.client or []:
        name, sep, build = given.partition("=")
        if not sep or not name or not build or not re.fullmatch(r"[A-Za-z0-9_.-]+", name):
            sys.exit(f"peers: --client takes NAME=BUILD_DIR, not {given!r}")
        if name in ("minibrowser", "surf", "chromium") or name.endswith("-game") or name in (n for n, _ in clients):
            sys.exit(f"peers: the client name {name!r} is taken")
        clients.append((name, os.path.abspath(build)))
    if not clients:
        if not args.build:
            sys.exit("peers: give --build or --client")
        clients.append(("client", os.path.abspath(args.build)))
    return clients


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def run_turns(order, run, runner, progs, base, display, log, args, work_root, results, what):
    """One run of a scenario through every program of `order`, the order turned by `run`."""
    if not order:
        return
    shift = run % len(order)
    for name in order[shift:] + order[:shift]:
        r = runner(progs[name], base, display, log, args, work_root)
        for k, v in r.items():
            results.setdefault((name, k), []).append(v)
        print(f"run {run + 1} {name}{what}: " + ", ".join(f"{k}={fmt(v)}" for k, v in r.items())
              + f" [load {load_average()}]", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--build", help="the client's build folder (and the demo site's); "
                                        "without --client, the one client")
    parser.add_argument("--client", action="append", metavar="NAME=BUILD_DIR",
                        help="a client build to compare, repeatable; the ratios between clients are to the first "
                             "one's, and the demo site is the first one's unless --build says otherwise")
    parser.add_argument("--only", default=",".join(PARTS),
                        help="the parts to run, of " + ",".join(PARTS))
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--game-seconds", type=float, default=30.0)
    parser.add_argument("--idle-seconds", type=float, default=20.0)
    parser.add_argument("--wake-seconds", type=float, default=20.0)
    parser.add_argument("--settle-seconds", type=float, default=5.0,
                        help="how long the login page has been idle before wake-ups are counted")
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--peers", default="minibrowser,surf,chromium")
    parser.add_argument("--md", required=True)
    parser.add_argument("--png", required=True)
    args = parser.parse_args()
    args.only = [p for p in args.only.split(",") if p]
    unknown = [p for p in args.only if p not in PARTS]
    if unknown:
        sys.exit(f"peers: unknown part {','.join(unknown)}; the parts are {','.join(PARTS)}")
    peers = [p for p in args.peers.split(",") if p]
    unknown = [p for p in peers if p not in PROG_LABEL or p.startswith("client")]
    if unknown:
        sys.exit(f"peers: unknown peer {','.join(unknown)}; the peers are minibrowser,surf,chromium")

    clients = parse_clients(args)
    site_build = os.path.abspath(args.build) if args.build else clients[0][1]
    progs = programs(site_build)
    for name, build in clients:
        progs[name] = Program(name, client_command(os.path.join(build, "orvessa")))
        progs[name + "-game"] = Program(name, client_command(os.path.join(build, "bench", "orvessa_bench_client")))
    names = [name for name, _ in clients]
    peers_login = peers
    peers_game = [p for p in peers if p in SCENARIO_PEERS["game"]]
    peers_wake = [p for p in peers if p in SCENARIO_PEERS["wakeups"]]
    work_root = tempfile.mkdtemp(prefix="orvessa-peers-")
    screen = "1920x1080x24"
    xvfb, display, site, site_log = start_display_and_site(site_build, args.port, work_root, screen)
    try:
        if site.poll() is not None:
            sys.exit("peers: the demo site did not start: " + open(site_log).read())
        base = f"http://127.0.0.1:{args.port}"
        log = SiteLog(site_log)
        info = {"screen": screen, "cores": os.cpu_count(),
                "cpu": next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?"),
                "webkit": version(["dpkg-query", "-W", "-f=${Version}", "libwebkit2gtk-4.1-0"]),
                "surf": version(["dpkg-query", "-W", "-f=${Version}", "surf"]),
                "chromium": version(["dpkg-query", "-W", "-f=${Version}", "chromium"]),
                "load_start": load_average()}
        print(f"peers: load average at the start {info['load_start']}", flush=True)
        results = {}
        login_parts = any(p in args.only for p in ("startup", "login", "idle"))
        # Each run goes through every program once, in an order that turns by one each run.
        for run in range(args.runs):
            if login_parts:
                run_turns(names + peers_login, run, login_run, progs, base, display, log, args, work_root,
                          results, "")
            if "game" in args.only:
                run_turns([n + "-game" for n in names] + peers_game, run, game_run, progs, base, display, log,
                          args, work_root, results, " (game)")
            if "wakeups" in args.only:
                run_turns(names + peers_wake, run, wakeups_run, progs, base, display, log, args, work_root,
                          results, " (wake-ups)")
        info["load_end"] = load_average()
        print(f"peers: load average at the end {info['load_end']}", flush=True)
        report(results, args, clients, peers_login, args.md, args.png, info)
    finally:
        stop_display_and_site(xvfb, site, work_root)


if __name__ == "__main__":
    main()

"""Profiles the program's start and its away display tick, for finding where their time goes.

    /usr/bin/python3 bench/profile.py start [--build DIR] [KIND ...]
    /usr/bin/python3 bench/profile.py tick [--build DIR] [--seconds S]

start: each KIND of bench/run_bench.py (default: program board bare) starts on an Xvfb without
a window manager, with a session bus, under `perf record` (software clock, call graphs) and
again under `strace -f -tt -T`; the start is cut at the map of its main window. Prints the
resident memory per mapping at the map, CPU per library and the hottest symbols, and what the
system calls did before the map (files opened, their count). KIND "steps" profiles
bench/start_steps: CPU per step and library, and the system calls of each step.

tick: the away display of the program and the Xlib floor on an Xvfb with openbox: CPU per tick
of the client and the X server, `perf record` of the client, `strace -c -f` on the client and
on the X server over S seconds each, the stacks of the program's writes in one tick (`strace
-k`), and the X requests and events per tick through an `xtrace` proxy.

Needs linux-perf, strace and xtrace; scripts/setup installs them.
"""

import argparse
import collections
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_bench as rb  # noqa: E402


def child_of(pid, timeout=5):
    """The first child of pid (the program that perf or strace started)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for tid in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, tid)) as f:
                kids = f.read().split()
            if kids:
                return int(kids[0])
        time.sleep(0.001)
    raise RuntimeError("no child of %d" % pid)


def rss_by_mapping(pid):
    """Resident KiB at this moment per mapped file (anonymous memory as [heap] and [anon])."""
    kib = collections.Counter()
    name = None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            head = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                name = os.path.basename(head[5]) if len(head) > 5 else "[anon]"
            elif head[0] == "Rss:":
                kib[name] += int(head[1])
    return kib


def run_to_map(server, wrapper, binary, home, smaps=False):
    """Runs wrapper + [binary] until the main window maps, then ends the program; with smaps,
    returns the program's resident memory per mapping at the map."""
    server.x.watch_maps()
    proc = subprocess.Popen(wrapper + [binary], env=server.env(home), cwd=home,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            preexec_fn=rb.die_with_parent)
    try:
        server.x.wait_map(30, lambda w, h: (w, h) == (297, 273))
        pid = child_of(proc.pid) if wrapper else proc.pid
        memory = rss_by_mapping(pid) if smaps else None
        os.kill(pid, signal.SIGKILL)
        proc.wait(30)
        return memory
    finally:
        rb.end(proc)
        rb.x11.XSelectInput(server.x.dpy, server.x.root, 0)
        rb.x11.XSync(server.x.dpy, 1)


def perf_report(data, *options):
    return subprocess.run(["perf", "report", "-i", data, "--stdio", "-q", "-g", "none", "-n"]
                          + list(options), capture_output=True, text=True).stdout.splitlines()


def show_perf(title, lines, count, hz):
    print("  %s:" % title)
    for line in [x for x in lines if x.strip()][:count]:
        parts = line.split()
        # "PCT [PCT] SAMPLES rest": samples at hz Hz are ms of CPU
        samples = next(int(p) for p in parts if p.isdigit())
        print("    %6.1f ms  %s" % (samples * 1e3 / hz, line.strip()[:140]))


def perf_summary(data, top, hz, inclusive=True):
    """Self time per library, the hottest symbols, and the heaviest callers, in ms."""
    show_perf("self time per library", perf_report(data, "--no-children", "--sort", "dso"), 14,
              hz)
    show_perf("hottest symbols (self)", perf_report(data, "--no-children", "--sort", "dso,sym"),
              top, hz)
    if inclusive:
        show_perf("inclusive time (self and callees)",
                  perf_report(data, "--children", "--sort", "dso,sym"), top * 2, hz)


OPEN_RE = re.compile(r'open(?:at)?\((?:AT_FDCWD, )?"([^"]+)".*= (-?\d+)')


def strace_summary(log):
    """Files opened before the map and where the wall time between calls went."""
    opened = collections.Counter()
    failed = 0
    total_calls = collections.Counter()
    with open(log, errors="replace") as f:
        for line in f:
            m = OPEN_RE.search(line)
            if m:
                if int(m.group(2)) < 0:
                    failed += 1
                else:
                    opened[m.group(1)] += 1
            call = re.match(r"\s*(?:\[pid\s+\d+\]\s+|\d+\s+)?[\d:.]+\s+(\w+)\(", line)
            if call:
                total_calls[call.group(1)] += 1
    print("  system calls before the map: %d; opens that failed: %d; files opened: %d" % (
        sum(total_calls.values()), failed, sum(opened.values())))
    print("  most made:", ", ".join("%s %d" % kv for kv in total_calls.most_common(8)))
    groups = collections.Counter()
    for path in opened:
        for key in ("MORIVAN.ini", ".ttf", ".otf", "fonts.conf", "fontconfig", "/lib",
                    "/usr/share/X11/locale", "icons", "/proc", "/sys"):
            if key in path:
                groups[key] += opened[path]
                break
        else:
            groups["other"] += opened[path]
    print("  opened, by kind:", ", ".join("%s %d" % kv for kv in groups.most_common()))
    ini = [p for p in opened if "MORIVAN.ini" in p]
    print("  settings file opened: %d times" % sum(opened[p] for p in ini))


def steps_profile(server, build, home, tmp, hz):
    """start_steps under perf (monotonic clock) and strace: CPU per step and library, and the
    system calls of each step (its stamps split the strace log)."""
    binary = os.path.join(build, "bench", "start_steps")
    data = os.path.join(tmp, "steps.perf")
    stamps_file = os.path.join(tmp, "steps.out")
    with open(stamps_file, "w") as out:
        server.x.watch_maps()
        proc = subprocess.Popen(["perf", "record", "-q", "-k", "CLOCK_MONOTONIC", "-e",
                                 "cpu-clock", "-F", str(hz), "-o", data, "--", binary],
                                env=server.env(home), cwd=home, stdout=out,
                                stderr=subprocess.DEVNULL, preexec_fn=rb.die_with_parent)
        try:
            mapped = server.x.wait_map(30, lambda w, h: (w, h) == (297, 273))
            os.kill(child_of(proc.pid), signal.SIGKILL)
            proc.wait(30)
        finally:
            rb.end(proc)
            rb.x11.XSelectInput(server.x.dpy, server.x.root, 0)
            rb.x11.XSync(server.x.dpy, 1)
    with open(stamps_file) as f:
        stamps = [(name, float(t)) for name, t in (line.split() for line in f)]
    stamps.append(("map", mapped))
    names = ["exec"] + [n for n, _ in stamps]
    bounds = [t for _, t in stamps]
    per = collections.defaultdict(collections.Counter)
    syms = collections.defaultdict(collections.Counter)
    out = subprocess.run(["perf", "script", "-i", data, "-F", "time,ip,sym,dso", "--ns"],
                         capture_output=True, text=True).stdout
    for line in out.splitlines():
        m = re.match(r"\s*(\d+\.\d+):\s+[0-9a-f]+\s+(.*?)\s+\((.*)\)\s*$", line)
        if not m:
            continue
        t, sym, dso = float(m.group(1)), m.group(2), os.path.basename(m.group(3))
        index = next((i for i, b in enumerate(bounds) if t <= b), None)
        if index is None:
            continue  # after the map
        step = names[index + 1]
        per[step][dso] += 1
        syms[step][sym] += 1
    print("== program, step by step (CPU ms per step at %d Hz, the biggest libraries)" % hz)
    previous = None
    for name, t in stamps:
        wall = (t - previous) * 1e3 if previous else float("nan")
        counts = per[name]
        print("  %-12s wall %6.1f ms  cpu %6.1f ms  %s" % (
            name, wall, sum(counts.values()) * 1e3 / hz,
            ", ".join("%s %.1f" % (d, c * 1e3 / hz) for d, c in counts.most_common(6))))
        if name in ("qt", "Form1", "widgets", "map"):
            print("  %12s hottest: %s" % ("", ", ".join(
                "%s %.1f" % (sname[:40], c * 1e3 / hz) for sname, c in syms[name].most_common(8))))
        previous = t
    log = os.path.join(tmp, "steps.strace")
    run_to_map(server, ["strace", "-f", "-o", log], binary, home)
    print("== program, system calls per step (strace; the stamps split the log)")
    step, calls, opened = "main", collections.Counter(), collections.Counter()

    def flush():
        print("  %-12s %4d calls; opened %s" % (step, sum(calls.values()), ", ".join(
            "%s %d" % kv for kv in opened.most_common(6)) or "nothing"))

    with open(log, errors="replace") as f:
        for line in f:
            m = re.search(r'write\(1, "(\w+) ', line)
            if m:
                flush()
                step, calls, opened = names[names.index(m.group(1)) + 1], \
                    collections.Counter(), collections.Counter()
                continue
            call = re.match(r"\s*\d+\s+(\w+)\(", line)
            if call:
                calls[call.group(1)] += 1
            o = OPEN_RE.search(line)
            if o and int(o.group(2)) >= 0:
                path = o.group(1)
                kind = next((k for k in ("MORIVAN.ini", "fontconfig", ".ttf", "fonts.conf",
                                         "/lib", "locale", "icons") if k in path), "other")
                opened[kind] += 1
    flush()


def profile_start(args):
    tmp = tempfile.mkdtemp(prefix="morivan-profile-")
    kinds = {k: p for k, p, _ in rb.START_KINDS}
    server = rb.Server(tmp, wm=False)
    try:
        home = server.fresh_home()
        if "steps" in args.kinds:
            run_to_map(server, [], os.path.join(args.build, "morivan"), home)
            steps_profile(server, args.build, home, tmp, 20000)
        for kind in [k for k in args.kinds if k != "steps"]:
            binary = os.path.join(args.build, kinds[kind])
            run_to_map(server, [], binary, home)  # seeds the settings, warms the caches
            print("== %s" % kind)
            memory = run_to_map(server, [], binary, home, smaps=True)
            print("  resident at the map: %.1f MiB; the biggest: %s" % (
                sum(memory.values()) / 1024, ", ".join(
                    "%s %.2f" % (n, k / 1024) for n, k in memory.most_common(14))))
            data = os.path.join(tmp, "%s.perf" % kind)
            run_to_map(server, ["perf", "record", "-q", "-e", "cpu-clock", "-F", "20000", "-g",
                                "-o", data, "--"], binary, home)
            perf_summary(data, args.top, 20000)
            log = os.path.join(tmp, "%s.strace" % kind)
            run_to_map(server, ["strace", "-f", "-tt", "-T", "-o", log], binary, home)
            strace_summary(log)
            if args.keep:
                print("  kept:", data, log)
    finally:
        server.close()
        if not args.keep:
            shutil.rmtree(tmp, ignore_errors=True)


def strace_counts(pid, seconds, tmp, name):
    log = os.path.join(tmp, name + ".strace-c")
    proc = subprocess.Popen(["strace", "-c", "-f", "-p", str(pid), "-o", log],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    proc.send_signal(signal.SIGINT)
    proc.wait(10)
    with open(log) as f:
        return f.read()


def xtrace_counts(server, build, seconds, tmp):
    """X requests per tick of the program's away display, through an xtrace proxy display."""
    log = os.path.join(tmp, "xtrace.log")
    home = server.fresh_home()
    fake = ":%d" % (int(server.display[1:]) + 50)
    env = server.env(home)
    proc = subprocess.Popen(["xtrace", "-n", "-d", server.display, "-D", fake, "-o", log, "--",
                             os.path.join(build, "morivan")], env=env, cwd=home,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            preexec_fn=rb.die_with_parent)
    try:
        program = child_of(proc.pid, timeout=10)

        class Traced:
            pid = program
        rb.away_program_ready(server, Traced)
        with open(log, errors="replace") as f:
            f.seek(0, os.SEEK_END)
            time.sleep(seconds)
            lines = f.read().splitlines()
    finally:
        rb.end(proc)
    requests = collections.Counter()
    events = collections.Counter()
    for line in lines:
        m = re.match(r"\d+:<:[0-9a-f]+:\s*\d+: (?:Request\(\d+\): )?(\w+)", line)
        if m:
            requests[m.group(1)] += 1
            continue
        m = re.match(r"\d+:>:[0-9a-f]+:\s*Event (\w+)", line)
        if m:
            events[m.group(1)] += 1
    ticks = seconds * 100
    print("-- xtrace, the program over %g s: %.2f requests and %.2f events per tick" % (
        seconds, sum(requests.values()) / ticks, sum(events.values()) / ticks))
    print("   requests:", ", ".join("%s %.2f" % (k, v / ticks) for k, v in
                                    requests.most_common(10)) or "none")
    print("   events:", ", ".join("%s %.2f" % (k, v / ticks) for k, v in
                                  events.most_common(6)) or "none")


def one_tick_stacks(pid):
    """The stacks of the client's write calls over a few ticks: who writes and wakes what."""
    out = subprocess.run(["timeout", "-s", "INT", "0.05", "strace", "-f", "-k", "-e",
                          "trace=write,writev", "-p", str(pid)], capture_output=True,
                         text=True).stderr
    calls = out.split("[pid")[1:3] if "[pid" in out else out.split("\n\n")[:2]
    return "\n".join("  " + line[:130] for call in calls for line in call.splitlines()[:14])


def profile_tick(args):
    tmp = tempfile.mkdtemp(prefix="morivan-profile-")
    server = rb.Server(tmp, wm=True)
    ticks = args.seconds * 100
    try:
        for kind in ("floor", "program"):
            home = server.fresh_home()
            if kind == "floor":
                proc = server.spawn([os.path.join(args.build, "bench", "xlib_floor"),
                                     str(4 * args.seconds + 10)], home)
            else:
                proc = server.spawn([os.path.join(args.build, "morivan")], home)
            try:
                if kind == "program":
                    rb.away_program_ready(server, proc)
                else:
                    rb.wait_for(lambda: rb.box_corner(server.x.grab(800, 600)), 10, "the box")
                time.sleep(1.0)
                print("== %s, %g s (%d ticks at 100 per second)" % (kind, args.seconds, ticks))
                cpu = rb.measure_window(server, proc.pid, args.seconds)
                print("-- CPU per tick: client %.1f us, X server %.1f us; %.1f ticks/s" % (
                    cpu["client"] / ticks * 1e6, cpu["server"] / ticks * 1e6,
                    cpu["ticks_per_s"]))
                data = os.path.join(tmp, kind + ".perf")
                subprocess.run(["perf", "record", "-q", "-e", "cpu-clock", "-F", "20000", "-o",
                                data, "-p", str(proc.pid), "--", "sleep", str(args.seconds)],
                               capture_output=True)
                print("-- perf, the client over %g s (divide by %d for one tick):" % (
                    args.seconds, ticks))
                perf_summary(data, args.top, 20000, inclusive=False)
                for who, pid in (("client", proc.pid), ("X server", server.xvfb.pid)):
                    print("-- strace -c -f, %s:" % who)
                    print(strace_counts(pid, args.seconds, tmp, kind + who.replace(" ", "")))
                if kind == "program":
                    print("-- the client's writes in one tick, with their stacks (strace -k):")
                    print(one_tick_stacks(proc.pid))
            finally:
                rb.end(proc)
        if shutil.which("xtrace"):
            xtrace_counts(server, args.build, args.seconds, tmp)
    finally:
        server.close()
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("what", choices=["start", "tick"])
    parser.add_argument("kinds", nargs="*", default=["program", "board", "bare"])
    parser.add_argument("--build", default=os.path.join(rb.ROOT, "build"))
    parser.add_argument("--top", type=int, default=25)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--keep", action="store_true", help="keep the recordings")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    if args.what == "start":
        profile_start(args)
    else:
        profile_tick(args)


if __name__ == "__main__":
    main()

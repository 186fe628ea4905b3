#!/usr/bin/python3
"""The walk from a click on a destination to the drawn away display, file by file.

Starts the program (a build of the default preset) on Xvfb with openbox through the desktop
tests' harness, attaches gdb with bench/click_walk_gdb.py, clicks destination 3 and counts,
from the click's handler to the second tick, how often each layer file is entered and from
where (see the gdb script): the handlers' own steps, work done while a step runs, the layer's
own calls from another layer file (the apply pass included), and Qt's dispatch.

    /usr/bin/python3 bench/click_walk.py [--build build] [--out walk.json] [--compare old.json]

Prints a Markdown table; --compare adds the entries of an earlier result beside it.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "desktop"))

KINDS = ("step", "under", "layer", "qt")


def walk(build, out):
    from flows import click_in, main_window, slot_box
    from harness import Desktop, wait_for

    os.environ["MORIVAN_BIN"] = os.path.join(os.path.abspath(build), "morivan")
    env = dict(os.environ, WALK_ROOT=ROOT, WALK_OUT=out)
    if os.path.exists(out):
        os.remove(out)
    log_path = out + ".gdb.log"
    with Desktop() as d, open(log_path, "w") as log:
        d.start()
        main = main_window(d)
        gdb = subprocess.Popen(
            ["gdb", "-q", "-batch", "-p", str(d.program.pid), "-x",
             os.path.join(ROOT, "bench", "click_walk_gdb.py")],
            stdout=log, stderr=subprocess.STDOUT, env=env)
        try:
            wait_for(lambda: "breakpoints" in open(log_path).read(), 600, "gdb's breakpoints")
            time.sleep(3)  # gdb continues the program
            click_in(d, main, slot_box(3))
            wait_for(lambda: os.path.exists(out), 600, "the walk")
        finally:
            gdb.kill()
            gdb.wait()
    with open(out) as f:
        return json.load(f)


PROGRAM_FILES = ("Unit1.cpp", "Unit2.cpp", "Unit3.cpp", "About.cpp", "OkCancl1.cpp", "Password.cpp",
                 "main.cpp", "Start.cpp")


def entries_of(result):
    """{file: {kind: n}}. A result of the first walk (plain entries, the caller's file as it
    stood, inline frames and std headers not skipped) is sorted by the caller's name: work
    under a step counts there as the layer's."""
    table = {}
    if isinstance(next(iter(result["entries"].values()), None), dict):
        for kind, counts in result["entries"].items():
            for name, n in counts.items():
                table.setdefault(name, {})[kind] = n
        return table
    for name, _, caller in result["seq"]:
        kind = "step" if caller in PROGRAM_FILES else "qt" if not caller else "layer"
        row = table.setdefault(name, {})
        row[kind] = row.get(kind, 0) + 1
    return table


def table(result, compare=None):
    now = entries_of(result)
    old = entries_of(compare) if compare else {}
    files = sorted(set(now) | set(old),
                   key=lambda f: (-sum(v for k, v in now.get(f, {}).items() if k != "step"), f))
    head = "| file | " + " | ".join(KINDS) + " | outside steps |"
    if compare:
        head += " before (outside steps) |"
    lines = [head, "|" + "---|" * (head.count("|") - 1)]
    for name in files:
        row = now.get(name, {})
        cells = [str(row.get(k, 0)) for k in KINDS]
        line = "| `%s` | %s | %d |" % (name, " | ".join(cells),
                                        sum(row.get(k, 0) for k in KINDS if k != "step"))
        if compare:
            before = old.get(name, {})
            line += " %d |" % sum(before.get(k, 0) for k in KINDS if k != "step")
        lines.append(line)
    lines.append("")
    lines.append("calls into layer functions: %d" % sum(result["calls"].values()))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--out", default=os.path.join(tempfile.gettempdir(), "click_walk.json"))
    parser.add_argument("--compare", help="an earlier result, shown beside")
    parser.add_argument("--show", action="store_true", help="print the table of --out, no run")
    args = parser.parse_args()
    result = json.load(open(args.out)) if args.show else walk(args.build, args.out)
    compare = json.load(open(args.compare)) if args.compare else None
    print(table(result, compare))


if __name__ == "__main__":
    main()

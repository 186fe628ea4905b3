"""How soon the screen is covered: the program under a stored password, from the click on a
destination until nothing of the desktop shows (the first away display, from a click a second
after the start and from one as soon as the board shows, and a later one, after the lock window
let the owner back in), beside a plain screen locker started
from a shell (`i3lock -n -c 000000`), from its exec until the screen is black. Both on one Xvfb
800x600 with openbox, in turns, round by round; bench/cover_watch sends the click (XTEST) or
starts the locker, and reads the root window's image every millisecond until it is black all
over, for the program black but for at most the away display's box (which its first tick draws
on the black a moment later). Prints the medians with their spread, and the load average before
and after. The program is build/morivan, or $MORIVAN_BIN.

    /usr/bin/python3 bench/away_cover_bench.py [--rounds N] [--build DIR]"""

import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "desktop"))

from flows import centre, away_showing, leave_away, lock_window, main_window, on, slot_box  # noqa: E402
from harness import Desktop, hash_password, wait_for  # noqa: E402
from test_lock_holds import PASSWORD, unlock  # noqa: E402

TARGET = 1.1  # the first away display, times the plain locker
LOCKER = ["i3lock", "-n", "-c", "000000"]
AWAY_BOX = ["--box", "640", "160"]  # the away display's 620 x 135 box, its frame and a margin
EARLY_S = 0.9  # an early click comes this soon after the program's exec, at the latest


def watched(d, watch, args):
    """Seconds from the click or the exec to the covered screen."""
    out = subprocess.run([watch] + args, env=d.env(), capture_output=True, text=True, timeout=30)
    if out.returncode != 0:
        raise RuntimeError("cover_watch %s: %s" % (" ".join(args), out.stderr.strip()))
    times = dict(line[1:].split() for line in out.stdout.splitlines() if line.startswith("@"))
    return float(times["covered"]) - float(times["start"])


def destination_clicked(d, watch, hover=0.3):
    """Points at a destination, lets the hover show, and times the click."""
    main = main_window(d)
    d.move(*centre(on(main, slot_box(6))))
    time.sleep(hover)
    try:
        seconds = watched(d, watch, AWAY_BOX + ["--click"])
        wait_for(lambda: away_showing(d), 10, "the away display")
    except (AssertionError, RuntimeError):
        if os.environ.get("MORIVAN_BENCH_KEEP"):
            d.save_screenshot(os.environ["MORIVAN_BENCH_KEEP"])
        raise
    return seconds


def program_round(d, watch, stored):
    """The first away display a while after the start (as a user's first click comes), then a
    later one, after the lock window let the owner back in."""
    d.write_settings({"PW": {"LOCK": stored}})
    d.start()
    try:
        time.sleep(1.0)  # the board read and looked at
        first = destination_clicked(d, watch)
        time.sleep(0.5)
        leave_away(d)
        lock_window(d, holding=True)
        unlock(d)
        d.settle()
        later = destination_clicked(d, watch)
    finally:
        d.stop()
    return first, later


def early_round(d, watch, stored):
    """The first away display from a click as soon as the board shows, within the start's
    first second (before the program has made anything ahead)."""
    d.write_settings({"PW": {"LOCK": stored}})
    spawned = time.monotonic()
    d.start(wait=False)
    try:
        main_window(d)
        seconds = destination_clicked(d, watch, hover=0.1)
        if time.monotonic() - spawned > EARLY_S:
            raise RuntimeError("the board showed too late for an early click")
    finally:
        d.stop()
    return seconds


def locker_round(d, watch):
    d.move(d.width // 2, d.height // 2)
    seconds = watched(d, watch, ["--"] + LOCKER)
    time.sleep(0.3)  # its windows gone
    return seconds


def spread(values):
    ms = [v * 1e3 for v in values]
    q = statistics.quantiles(ms, n=4, method="inclusive")
    return "%.1f ms (IQR %.1f–%.1f, %.1f–%.1f)" % (
        statistics.median(ms), q[0], q[2], min(ms), max(ms))


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    watch = os.path.join(build, "bench", "cover_watch")
    if not os.access(watch, os.X_OK):
        sys.exit("away_cover_bench: %s is missing; build it first" % watch)
    os.environ.setdefault("MORIVAN_BIN", os.path.join(build, "morivan"))
    stored = hash_password(PASSWORD)
    runs = {"first": [], "later": [], "early": [], "locker": []}
    loads = [load_average()]
    failures = []
    with Desktop() as d:
        program_round(d, watch, stored)  # warm-up: caches filled for both
        locker_round(d, watch)
        turns = [("program", lambda: program_round(d, watch, stored)),
                 ("locker", lambda: locker_round(d, watch)),
                 ("early", lambda: early_round(d, watch, stored))]
        for r in range(args.rounds):
            print("round %d of %d ..." % (r + 1, args.rounds), flush=True)
            for kind, measure in turns[r % 3:] + turns[:r % 3]:
                try:
                    result = measure()
                except (AssertionError, RuntimeError) as e:
                    failures.append("round %d, %s: %s" % (r + 1, kind, e))
                    print("  %s; once more" % e, flush=True)
                    result = measure()
                if kind == "program":
                    runs["first"].append(result[0])
                    runs["later"].append(result[1])
                else:
                    runs[kind].append(result)
    loads.append(load_average())
    med = statistics.median
    ratio = med(runs["first"]) / med(runs["locker"])
    print()
    print("%d rounds in turns; load average (1 min) %s before and after" % (
        args.rounds, ", ".join("%.1f" % x for x in loads)))
    print("| run | until the screen is covered, median (IQR, min–max) | times the plain locker |")
    print("|---|---|---|")
    print("| the program, first away display, from the click a second after the start | %s |"
          " %.2fx |" % (spread(runs["first"]), ratio))
    print("| the program, a later away display, from the click | %s | %.2fx |"
          % (spread(runs["later"]), med(runs["later"]) / med(runs["locker"])))
    print("| the program, first away display, from a click as the board shows (<= %.1f s after"
          " the exec) | %s | %.2fx |" % (EARLY_S, spread(runs["early"]),
                                        med(runs["early"]) / med(runs["locker"])))
    print("| `%s`, from exec | %s | |" % (" ".join(LOCKER), spread(runs["locker"])))
    print("first away display: %.2fx the plain locker (target <= %.1fx): %s"
          % (ratio, TARGET, "met" if ratio <= TARGET else "NOT met"))
    for failure in failures:
        print("run again after: " + failure)
    return 0 if ratio <= TARGET else 1


if __name__ == "__main__":
    sys.exit(main())

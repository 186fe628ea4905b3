"""What sending a window's pixels over the X connection costs against a shared image for the
largest paint the program makes, a full-screen window's first: bench/full_repaint repaints a
whole window 40 times, on Xvfb at the given size without a window manager, with and without
QT_XCB_NO_MITSHM, in turns, round by round. Prints each round and the medians.

    /usr/bin/python3 bench/full_repaint_bench.py [--size 3840x2160] [--rounds N] [--build DIR]"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import run_bench  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size", default="3840x2160")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    args = parser.parse_args()
    width, height = args.size.split("x")
    binary = os.path.join(args.build, "bench", "full_repaint")
    tmp = tempfile.mkdtemp()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", args.size + "x24",
                             "-nolisten", "tcp", "-noreset"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, preexec_fn=run_bench.die_with_parent)
    try:
        display = ":" + xvfb.stdout.readline().decode().strip()
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_"))}
        env.update({"DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "XDG_RUNTIME_DIR": tmp})
        kinds = [("shared image", {}), ("over the connection", {"QT_XCB_NO_MITSHM": "1"})]
        results = {kind: [] for kind, _ in kinds}
        for i in range(args.rounds):
            for kind, extra in (kinds if i % 2 == 0 else kinds[::-1]):
                out = subprocess.run([binary, width, height], env=dict(env, **extra),
                                     capture_output=True, text=True, timeout=120, check=True)
                results[kind].append(json.loads(out.stdout)["ms_per_frame"])
            print("round %d: %s" % (i + 1, ", ".join(
                "%s %.2f ms" % (kind, results[kind][-1]) for kind, _ in kinds)), flush=True)
        for kind, _ in kinds:
            print("%s: median %.2f ms a frame (%s)" % (
                kind, statistics.median(results[kind]),
                ", ".join("%.2f" % v for v in results[kind])))
    finally:
        run_bench.end(xvfb)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()

"""How much of the time another program's window, raised in a loop, shows over the lock window:
the real program on Xvfb with openbox, locked, and another client raising a red 200 x 200
window that bypasses the window manager every 10 ms and every millisecond while the screen is
sampled under it, and once more every millisecond while the program is stopped (SIGSTOP).
Prints the share of samples that showed red for each.

    /usr/bin/python3 bench/lock_cover_bench.py [seconds per period]"""

import ctypes
import os
import signal
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "desktop"))

import harness  # noqa: E402
from flows import choose_destination, leave_away, lock_window  # noqa: E402
from harness import Desktop, colours  # noqa: E402
from test_lock_holds import OtherClient, start_locked  # noqa: E402

harness._x11.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
harness._x11.XFlush.argtypes = [ctypes.c_void_p]
SAMPLE = (50, 50, 20, 20)  # inside the red window, on the lock window's black


def share_shown(d, other, window, period, seconds):
    stop = threading.Event()

    def raise_in_a_loop():
        while not stop.is_set():
            harness._x11.XRaiseWindow(other.dpy, window)
            harness._x11.XFlush(other.dpy)
            time.sleep(period)

    raiser = threading.Thread(target=raise_in_a_loop)
    raiser.start()
    samples = shown = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        shown += d.fraction(SAMPLE, colours.RED, 40) > 0.5
        samples += 1
    stop.set()
    raiser.join()
    return shown / max(1, samples), samples


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 5
    with Desktop() as d:
        start_locked(d)
        choose_destination(d, 6)
        leave_away(d)
        lock_window(d, holding=True)
        with OtherClient(d.display) as other:
            window = other.cover(200, 200)
            for period in (0.01, 0.001):
                share, samples = share_shown(d, other, window, period, seconds)
                print("raised every %g ms: shown in %.1f %% of %d samples"
                      % (period * 1000, share * 100, samples))
            d.program.send_signal(signal.SIGSTOP)
            try:
                share, samples = share_shown(d, other, window, 0.001, seconds)
            finally:
                d.program.send_signal(signal.SIGCONT)
            print("raised every 1 ms, the program stopped: shown in %.1f %% of %d samples"
                  % (share * 100, samples))


if __name__ == "__main__":
    main()

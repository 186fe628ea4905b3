#pragma once
// One line "STEP SECONDS" on standard output, CLOCK_MONOTONIC (the clock bench/run_bench.py
// reads), flushed at once so that a program ended at its map has written it.

#include <cstdio>
#include <time.h>

inline void Stamp(const char* step) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%s %lld.%09ld\n", step, static_cast<long long>(now.tv_sec), now.tv_nsec);
    std::fflush(stdout);
}

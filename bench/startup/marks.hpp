#pragma once
// A step of the start-up on standard output, with the monotonic clock that the bench's own
// clock (Node's hrtime) reads too, so the bench places it without the pipe's delay.
#include <cstdio>
#include <ctime>

inline void bench_mark(const char* step) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  std::printf("MARK %s %lld\n", step, static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
  std::fflush(stdout);
}

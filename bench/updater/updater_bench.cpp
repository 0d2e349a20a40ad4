// `updater_bench download <url> <sha256> <size> <dir>`: one download through the updater's own
// code into <dir>, printing {"seconds", "rss_before_kb", "rss_peak_kb", "events"} as JSON.
// `updater_bench sha256 <file>`: the digest of a file, printing {"seconds", "sha256"}.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "updater/download_update.hpp"
#include "updater/sha256.hpp"

using namespace velk;
using Clock = std::chrono::steady_clock;

namespace {

// Reads the resident memory of this process in kB from the VmRSS line. The number starts after the
// six characters of the label; atol skips the blanks and stops at the unit, so "VmRSS:   5120 kB"
// gives 5120. Without such a line the result is 0.
long rss_kb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "sha256" && argc == 3) {
    auto t = Clock::now();
    auto hex = updater::sha256_file_hex(argv[2]);
    // The comma operator prints the error and then makes 1 the exit status.
    if (!hex) return std::fprintf(stderr, "%s\n", hex.error().c_str()), 1;
    std::printf("{\"seconds\":%.4f,\"sha256\":\"%s\"}\n", since(t), hex->c_str());
    return 0;
  }
  if (mode == "download" && argc == 6) {
    updater::DownloadRequest req{"bench.bin", argv[2], argv[3], std::strtoull(argv[4], nullptr, 10)};
    std::atomic<bool> done{false};
    std::atomic<long> peak{0};
    // Taken before the sampler and the download start, so the peak can be set against it.
    long before = rss_kb();
    // Samples the memory every 5 ms while the main thread downloads. Only this thread writes peak,
    // so the compare and the store need not be one atomic step. A rise shorter than the interval
    // can go unseen.
    std::thread sampler([&] {
      while (!done) {
        long now = rss_kb();
        if (now > peak) peak = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    std::atomic<int> events{0};
    auto t = Clock::now();
    auto got = updater::download_into(argv[5], req, [&](const std::string&, std::uint64_t, std::uint64_t) { ++events; },
                                      std::chrono::milliseconds(600000));
    // The time is taken before the join, which may wait out one more sleep of the sampler.
    double seconds = since(t);
    done = true;
    // Joined before the error check, because destroying a thread that is still joinable ends the
    // process.
    sampler.join();
    if (!got) return std::fprintf(stderr, "%s\n", got.error().c_str()), 1;
    std::printf("{\"seconds\":%.4f,\"rss_before_kb\":%ld,\"rss_peak_kb\":%ld,\"events\":%d}\n", seconds, before,
                peak.load(), events.load());
    return 0;
  }
  std::fprintf(stderr, "usage: updater_bench download <url> <sha256> <size> <dir> | sha256 <file>\n");
  return 2;
}

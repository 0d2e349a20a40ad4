// Eight threads log as fast as they can through the real outputs (console copy to /dev/null,
// file copy through the writer queue) and the figures are printed beside their targets.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/log.hpp"
#include "velk-types/daily_log/daily_log.hpp"

using namespace velk;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  const int threads = 8;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  // "both" (the real set-up), or "file" to see the file path without the console copy.
  const std::string mode = argc > 2 ? argv[2] : "both";

  std::string tmpl = (std::filesystem::temp_directory_path() / "velk-log-bench-XXXXXX").string();
  std::filesystem::path dir = ::mkdtemp(tmpl.data());
  auto file = daily_log::DailyLog::open(dir.string(), "velk", [] { return std::string("bench"); });
  if (!file) {
    std::fprintf(stderr, "%s\n", file.error().c_str());
    return 1;
  }
  log::Options o;
  o.console_fd = mode == "file" ? -1 : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (!log::install(o, std::make_unique<daily_log::DailyLog>(std::move(*file)))) return 1;

  std::vector<std::vector<std::uint32_t>> times(threads);
  std::vector<std::uint64_t> counts(threads);
  std::atomic<bool> go{false}, stop{false};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      auto& mine = times[t];
      mine.reserve(std::size_t(seconds * 4'000'000));
      while (!go.load()) std::this_thread::yield();
      std::uint64_t i = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        auto a = Clock::now();
        VELK_LOG(log::Level::Info, log::kLib, "[Bench] line", {log::num("t", t), log::num("i", i)});
        auto b = Clock::now();
        if (mine.size() < mine.capacity())
          mine.push_back(std::uint32_t(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count()));
        ++i;
      }
      counts[t] = i;
    });
  auto start = Clock::now();
  go = true;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& th : pool) th.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  log::flush(std::chrono::seconds(60));
  auto s = log::stats();

  std::uint64_t calls = 0;
  std::vector<std::uint32_t> all;
  for (int t = 0; t < threads; ++t) {
    calls += counts[t];
    all.insert(all.end(), times[t].begin(), times[t].end());
  }
  std::sort(all.begin(), all.end());
  auto pct = [&](double p) { return all.empty() ? 0.0 : all[std::size_t(p * double(all.size() - 1))] / 1000.0; };

  // Every accepted line must be in the file, in order per thread.
  std::ifstream in(dir / "velk-bench.log");
  std::vector<long long> last(threads, -1);
  std::uint64_t lines = 0, out_of_order = 0;
  std::string line;
  while (std::getline(in, line)) {
    ++lines;
    auto tp = line.find(" t="), ip = line.find(" i=");
    if (tp == std::string::npos || ip == std::string::npos) {
      ++out_of_order;
      continue;
    }
    int t = std::atoi(line.c_str() + tp + 3);
    long long i = std::atoll(line.c_str() + ip + 3);
    if (t < 0 || t >= threads || i <= last[t]) ++out_of_order;
    else last[t] = i;
  }

  double accepted_rate = double(s.accepted) / elapsed;
  std::printf("log bench: %d threads, %.1f s, %s, file copy to %s\n", threads, elapsed,
              mode == "file" ? "no console copy" : "console copy to /dev/null", dir.c_str());
  std::printf("  calls made            %12llu  (%.0f per second)\n", (unsigned long long)calls, double(calls) / elapsed);
  std::printf("  accepted per second   %12.0f  target > 1,000,000  %s\n", accepted_rate,
              accepted_rate > 1e6 ? "met" : "NOT MET");
  std::printf("  one call p50 / p99 / p99.9   %.2f / %.2f / %.2f us  target p99 < 2 us  %s\n", pct(0.5), pct(0.99),
              pct(0.999), pct(0.99) < 2.0 ? "met" : "NOT MET");
  std::printf("  lines accepted        %12llu\n", (unsigned long long)s.accepted);
  std::printf("  lines dropped         %12llu  (queue full)\n", (unsigned long long)s.dropped);
  std::printf("  lines written         %12llu  lost by failed writes %llu\n", (unsigned long long)lines,
              (unsigned long long)s.failed);
  bool complete = lines == s.accepted && out_of_order == 0;
  std::printf("  every accepted line in the file, in order per thread: %s (%llu out of order)\n",
              complete ? "yes" : "NO", (unsigned long long)out_of_order);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return complete ? 0 : 1;
}

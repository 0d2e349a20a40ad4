// Eight threads log, first through our log (file copy through the writer queue), then through
// spdlog's asynchronous logger writing a file, on the same lines for the same time: flat out,
// then paced. Prints throughput and the time of one call for both, side by side.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include "lib/log.hpp"
#include "velk-types/daily_log/daily_log.hpp"

using namespace velk;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kThreads = 8;
constexpr std::size_t kQueueLines = 128000;

// Call times in 10 ns buckets up to 200 us; slower calls land in the last bucket.
struct Histogram {
  static constexpr std::size_t kBuckets = 20000;
  std::vector<std::uint64_t> counts = std::vector<std::uint64_t>(kBuckets + 1);
  std::uint64_t total = 0;
  void add(std::int64_t ns) {
    counts[std::min<std::size_t>(std::size_t(std::max<std::int64_t>(ns, 0) / 10), kBuckets)]++;
    ++total;
  }
  void merge(const Histogram& o) {
    for (std::size_t i = 0; i <= kBuckets; ++i) counts[i] += o.counts[i];
    total += o.total;
  }
  double percentile_us(double p) const {
    auto want = std::uint64_t(p * double(total));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i <= kBuckets; ++i)
      if ((seen += counts[i]) > want) return double(i) * 0.01 + 0.005;
    return double(kBuckets) * 0.01;
  }
};

struct Run {
  double seconds = 0;
  std::uint64_t calls = 0;
  std::uint64_t accepted = 0;  // lines that will reach the file
  std::uint64_t lines_in_file = 0;
  std::uint64_t out_of_order = 0;
  Histogram times;
};

// Every thread calls `log_one(thread, i)` until the time is up: flat out, or (paced) in bursts
// of 20 lines a millisecond, a load both writers keep up with.
void hammer(double seconds, bool paced, Run& run, const std::function<void(int, std::uint64_t)>& log_one) {
  std::vector<Histogram> hist(kThreads);
  std::vector<std::uint64_t> counts(kThreads);
  std::atomic<bool> go{false}, stop{false};
  std::vector<std::thread> pool;
  for (int t = 0; t < kThreads; ++t)
    pool.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      std::uint64_t i = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        auto a = Clock::now();
        log_one(t, i);
        auto b = Clock::now();
        hist[t].add(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count());
        ++i;
        if (paced && i % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      counts[t] = i;
    });
  auto start = Clock::now();
  go = true;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& th : pool) th.join();
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (int t = 0; t < kThreads; ++t) {
    run.calls += counts[t];
    run.times.merge(hist[t]);
  }
}

// Counts the lines of the file and those whose "t=" and "i=" go backwards within a thread.
void check_file(const std::filesystem::path& file, Run& run) {
  std::ifstream in(file);
  std::vector<long long> last(kThreads, -1);
  std::string line;
  while (std::getline(in, line)) {
    ++run.lines_in_file;
    auto tp = line.find(" t="), ip = line.find(" i=");
    if (tp == std::string::npos || ip == std::string::npos) {
      ++run.out_of_order;
      continue;
    }
    int t = std::atoi(line.c_str() + tp + 3);
    long long i = std::atoll(line.c_str() + ip + 3);
    if (t < 0 || t >= kThreads || i <= last[t]) ++run.out_of_order;
    else last[t] = i;
  }
}

bool run_ours(double seconds, bool paced, const std::filesystem::path& dir, Run& run) {
  auto file = daily_log::DailyLog::open(dir.string(), "velk", [paced] { return std::string(paced ? "paced" : "flat"); });
  if (!file) {
    std::fprintf(stderr, "%s\n", file.error().c_str());
    return false;
  }
  log::Options o;
  o.console_fd = -1;
  o.queue_capacity = kQueueLines;
  if (!log::install(o, std::make_unique<daily_log::DailyLog>(std::move(*file)))) return false;
  hammer(seconds, paced, run, [](int t, std::uint64_t i) {
    VELK_LOG(log::Level::Info, log::kLib, "[Bench] line", {log::num("t", t), log::num("i", i)});
  });
  log::flush(std::chrono::seconds(60));
  run.accepted = log::stats().accepted;
  check_file(dir / (paced ? "velk-paced.log" : "velk-flat.log"), run);
  return true;
}

bool run_spdlog(double seconds, bool paced, const std::filesystem::path& dir, Run& run) {
  auto path = dir / (paced ? "spdlog-paced.log" : "spdlog-flat.log");
  {
    // The same bound and one worker thread; a full queue drops lines rather than waiting
    // (spdlog drops the oldest, ours the newest).
    spdlog::init_thread_pool(kQueueLines, 1);
    auto logger = spdlog::create_async_nb<spdlog::sinks::basic_file_sink_mt>("bench", path.string(), true);
    logger->set_pattern("%d/%m/%y %H:%M:%S %5l %v");
    hammer(seconds, paced, run, [&logger](int t, std::uint64_t i) { logger->info("[Bench] line t={} i={}", t, i); });
    auto overrun = spdlog::thread_pool()->overrun_counter();
    run.accepted = run.calls - overrun;
    logger.reset();
    spdlog::shutdown();  // drains the queue and joins the worker
  }
  check_file(path, run);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  std::string tmpl = (std::filesystem::temp_directory_path() / "velk-log-bench-XXXXXX").string();
  std::filesystem::path dir = ::mkdtemp(tmpl.data());

  bool complete = true;
  for (bool paced : {false, true}) {
    Run ours, peer;
    if (!run_ours(seconds, paced, dir, ours) || !run_spdlog(seconds, paced, dir, peer)) return 1;
    auto row = [](const char* name, double a, double b, const char* unit) {
      std::printf("  %-28s %14.2f %14.2f  %s\n", name, a, b, unit);
    };
    std::printf("log bench, %s: %d threads, %.1f s each, same lines, file copy only, queue of %zu lines\n",
                paced ? "paced (20 lines a millisecond per thread)" : "flat out", kThreads, seconds, kQueueLines);
    std::printf("  %-28s %14s %14s\n", "", "ours", "spdlog async");
    row("calls per second", double(ours.calls) / ours.seconds, double(peer.calls) / peer.seconds, "");
    row("lines kept per second", double(ours.accepted) / ours.seconds, double(peer.accepted) / peer.seconds,
        paced ? "" : "(target > 1,000,000)");
    row("one call p50", ours.times.percentile_us(0.5), peer.times.percentile_us(0.5), "us");
    row("one call p99", ours.times.percentile_us(0.99), peer.times.percentile_us(0.99), "us  (target < 2 us)");
    row("one call p99.9", ours.times.percentile_us(0.999), peer.times.percentile_us(0.999), "us");
    row("lines dropped (queue full)", double(ours.calls - ours.accepted), double(peer.calls - peer.accepted), "");
    row("lines in the file", double(ours.lines_in_file), double(peer.lines_in_file), "");
    bool whole = ours.lines_in_file == ours.accepted && ours.out_of_order == 0;
    complete = complete && whole;
    std::printf("  ours: every kept line in the file, in order per thread: %s\n", whole ? "yes" : "NO");
    bool p99 = ours.times.percentile_us(0.99) < peer.times.percentile_us(0.99);
    bool rate = double(ours.accepted) / ours.seconds >= double(peer.accepted) / peer.seconds;
    // Paced, both keep every line offered, so only the flat-out run compares throughput.
    std::printf("  ours beats spdlog on p99: %s%s; p99 below 2 us: %s\n\n", p99 ? "yes" : "no",
                paced ? "" : (rate ? ", on lines kept per second: yes" : ", on lines kept per second: no"),
                ours.times.percentile_us(0.99) < 2.0 ? "yes" : "no");
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return complete ? 0 : 1;
}

#pragma once
// The file output: the queue of whole lines and the one thread that writes them to the sink.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/log.hpp"
#include "lib/log_queue.hpp"

namespace velk::log::detail {

class FileWriter {
 public:
  FileWriter(std::size_t capacity, std::unique_ptr<FileSink> sink, bool paused);

  // Queues one line for the file; a full queue drops it. Never waits.
  void offer(std::string_view line) {
    if (!queue_.push(line)) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    // A wake costs a system call and a thread switch per line; a steady trickle waits for the
    // writer's next round instead, and only a filling queue wakes it early.
    if (queue_.pushed() - done_.load(std::memory_order_relaxed) >= kWakeAt) wake();
  }

  // The writer thread's loop; never returns.
  [[noreturn]] void run();

  // Waits (up to the limit) until every line queued so far has been handled.
  void flush(std::chrono::milliseconds limit);
  void resume();
  Stats stats() const;

 private:
  static constexpr std::size_t kBatchBytes = 64 * 1024;
  static constexpr std::uint64_t kWakeAt = 1024;
  static constexpr std::chrono::milliseconds kRound{5};
  // Most bytes of long lines waiting at once; past it a long line is dropped like one that finds
  // the queue full.
  static constexpr std::size_t kSpillBudget = 64 << 20;

  void wake();
  void force_wake();
  bool write_whole(std::string_view bytes, std::size_t& written);
  void write_batch(std::string_view batch, const std::vector<std::size_t>& ends);

  LineQueue queue_;
  std::unique_ptr<FileSink> sink_;
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<std::uint64_t> failed_{0};
  alignas(64) std::atomic<std::uint64_t> done_{0};  // lines taken and handled by the writer
  std::atomic<bool> sleeping_{false};
  std::atomic<bool> paused_;
  std::mutex m_;
  std::condition_variable cv_;
};

}  // namespace velk::log::detail

#include "lib/log_writer.hpp"

#include <cstdio>
#include <thread>

namespace velk::log::detail {

FileWriter::FileWriter(std::size_t capacity, std::unique_ptr<FileSink> sink, bool paused)
    : queue_(capacity, kSpillBudget), sink_(std::move(sink)), paused_(paused) {}

void FileWriter::wake() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (sleeping_.load(std::memory_order_relaxed) && sleeping_.exchange(false)) {
    std::lock_guard lock(m_);
    cv_.notify_one();
  }
}

void FileWriter::force_wake() {
  sleeping_.store(true);  // makes wake() signal even if the writer is mid-sleep
  wake();
}

// Repeats the write until every byte is out; false when a write fails (`written` tells how far
// it got).
bool FileWriter::write_whole(std::string_view bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    auto n = sink_->write(bytes.substr(written));
    if (!n) {
      if (sink_->broken()) {
        std::fprintf(stderr, "%s\n", escape_controls(n.error()).c_str());
        std::fflush(stderr);
      }
      return false;
    }
    if (*n == 0) return false;
    written += *n;
  }
  return true;
}

// `ends` holds the end offset of each line in the batch.
void FileWriter::write_batch(std::string_view batch, const std::vector<std::size_t>& ends) {
  std::size_t written = 0;
  if (write_whole(batch, written)) return;
  // One bad write must not cost a whole batch: each line not yet out is tried on its own, and
  // only a line whose own write fails is lost.
  std::size_t start = 0;
  for (std::size_t end : ends) {
    if (end > written) {
      std::size_t from = std::max(start, written), ignored = 0;
      // A file whose new day cannot be opened takes nothing more.
      if (sink_->broken() || !write_whole(batch.substr(from, end - from), ignored))
        failed_.fetch_add(1, std::memory_order_relaxed);
    }
    start = end;
  }
}

void FileWriter::run() {
  queue_.warm();
  std::string batch;
  std::vector<std::size_t> ends;
  for (;;) {
    // Whole lines, oldest first, several per write when they are waiting: one write per line
    // could not keep up with busy threads.
    batch.clear();
    ends.clear();
    while (batch.size() < kBatchBytes && !paused_.load(std::memory_order_acquire) && queue_.pop_into(batch))
      ends.push_back(batch.size());
    if (!ends.empty()) {
      // A file whose new day cannot be opened takes nothing more; its lines are discarded.
      if (!sink_->broken()) write_batch(batch, ends);
      done_.fetch_add(ends.size(), std::memory_order_release);
      continue;
    }
    sleeping_.store(true);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!paused_.load() && queue_.pushed() != done_.load()) {
      sleeping_.store(false);
      continue;
    }
    std::unique_lock lock(m_);
    cv_.wait_for(lock, kRound, [&] { return !sleeping_.load(); });
    sleeping_.store(false);
  }
}

void FileWriter::flush(std::chrono::milliseconds limit) {
  if (paused_.load()) return;
  std::uint64_t target = queue_.pushed();
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (done_.load(std::memory_order_acquire) < target && std::chrono::steady_clock::now() < deadline) {
    force_wake();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void FileWriter::resume() {
  paused_.store(false, std::memory_order_release);
  force_wake();
}

Stats FileWriter::stats() const {
  return {queue_.pushed(), dropped_.load(), done_.load(), failed_.load()};
}

}  // namespace velk::log::detail

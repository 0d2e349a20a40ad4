#pragma once
// The bounded queue between the threads that log and the file writer: many producers, one
// consumer, oldest first; a full queue refuses a line at once and never makes its caller wait.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velk::log::detail {

class LineQueue {
 public:
  explicit LineQueue(std::size_t capacity) : cap_(capacity), cells_(new Cell[capacity]) {
    for (std::size_t i = 0; i < cap_; ++i) cells_[i].seq.store(i, std::memory_order_relaxed);
  }

  // Copies the line into the next free cell; false when every cell holds a line.
  bool push(std::string_view line) {
    std::size_t pos = head_.load(std::memory_order_relaxed);
    Cell* c;
    for (;;) {
      c = &cells_[pos % cap_];
      std::size_t seq = c->seq.load(std::memory_order_acquire);
      auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
      if (diff == 0) {
        if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
      } else if (diff < 0) {
        return false;  // full
      } else {
        pos = head_.load(std::memory_order_relaxed);
      }
    }
    // The cell keeps the storage of the line it held a lap ago, so a steady stream allocates
    // nothing, and memory is never freed on another thread than the one that made it.
    c->line.assign(line.data(), line.size());
    c->seq.store(pos + 1, std::memory_order_release);
    return true;
  }

  // Appends the oldest line to `out`; false when none is waiting.
  bool pop_into(std::string& out) {
    Cell& c = cells_[tail_ % cap_];
    if (c.seq.load(std::memory_order_acquire) != tail_ + 1) return false;
    out += c.line;
    // A burst of long lines must not pin their storage for the rest of the run.
    if (c.line.capacity() > kKeepBytes) c.line = std::string();
    c.seq.store(tail_ + cap_, std::memory_order_release);
    ++tail_;
    return true;
  }

  // Lines accepted so far (claimed cells included).
  std::uint64_t pushed() const { return head_.load(std::memory_order_acquire); }

 private:
  static constexpr std::size_t kKeepBytes = 512;
  struct alignas(64) Cell {
    std::atomic<std::size_t> seq;
    std::string line;
  };
  const std::size_t cap_;
  std::unique_ptr<Cell[]> cells_;
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::size_t tail_ = 0;  // consumer only
};

}  // namespace velk::log::detail

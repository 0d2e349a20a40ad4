#pragma once
// The bounded queue between the threads that log and the file writer: many producers, one
// consumer, oldest first; a full queue refuses a line at once and never makes its caller wait.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace velk::log::detail {

class LineQueue {
 public:
  explicit LineQueue(std::size_t capacity) : cap_(capacity), cells_(new Cell[capacity]) {
    // Every cell is touched here, so no page is first met by a thread that logs.
    for (std::size_t i = 0; i < cap_; ++i) cells_[i].seq.store(i, std::memory_order_relaxed);
  }
  ~LineQueue() {
    for (std::size_t i = 0; i < cap_; ++i) delete[] cells_[i].spill;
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
    // Most lines fit in the cell itself; a longer one goes to storage the cell keeps for its
    // next laps. Either way a steady stream allocates nothing, and nothing is freed on another
    // thread than the one that made it.
    char* to = c->text;
    if (line.size() > kInline) {
      if (line.size() > c->spill_size) {
        delete[] c->spill;
        c->spill = new char[line.size()];
        c->spill_size = line.size();
      }
      to = c->spill;
    }
    std::memcpy(to, line.data(), line.size());
    c->len = line.size();
    c->seq.store(pos + 1, std::memory_order_release);
    return true;
  }

  // Appends the oldest line to `out`; false when none is waiting.
  bool pop_into(std::string& out) {
    Cell& c = cells_[tail_ % cap_];
    if (c.seq.load(std::memory_order_acquire) != tail_ + 1) return false;
    out.append(c.len > kInline ? c.spill : c.text, c.len);
    c.seq.store(tail_ + cap_, std::memory_order_release);
    ++tail_;
    return true;
  }

  // Lines accepted so far (claimed cells included).
  std::uint64_t pushed() const { return head_.load(std::memory_order_acquire); }

 private:
  static constexpr std::size_t kCell = 128;
  struct alignas(64) Cell {
    std::atomic<std::size_t> seq;
    std::size_t len = 0;
    char* spill = nullptr;
    std::size_t spill_size = 0;
    char text[kCell - 4 * sizeof(std::size_t)];
  };
  static constexpr std::size_t kInline = sizeof(Cell::text);
  static_assert(sizeof(Cell) == kCell);
  const std::size_t cap_;
  std::unique_ptr<Cell[]> cells_;
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::size_t tail_ = 0;  // consumer only
};

}  // namespace velk::log::detail

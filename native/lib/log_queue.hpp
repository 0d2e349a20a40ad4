#pragma once
// The bounded queue between the threads that log and the file writer: many producers, one
// consumer, oldest first; a full queue refuses a line at once and never makes its caller wait.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

namespace velk::log::detail {

class LineQueue {
 public:
  // `spill_budget`: most bytes of long lines held at once; a long line past it is refused like a
  // line that finds the queue full.
  // The cells come zeroed from the system and untouched: a zero cell is an empty one (its turn
  // is kept relative to its index), so the program's start does not pay for 16 MB of pages.
  // The writer touches them once it runs (warm), off the thread that starts the program.
  LineQueue(std::size_t capacity, std::size_t spill_budget)
      : cap_(capacity), spill_budget_(spill_budget), block_(std::calloc(capacity + 1, sizeof(Cell))) {
    if (!block_) throw std::bad_alloc();
    auto at = (reinterpret_cast<std::uintptr_t>(block_) + alignof(Cell) - 1) & ~std::uintptr_t(alignof(Cell) - 1);
    cells_ = reinterpret_cast<Cell*>(at);
  }
  ~LineQueue() {
    for (std::size_t i = 0; i < cap_; ++i) delete[] cells_[i].spill;
    std::free(block_);
  }
  LineQueue(const LineQueue&) = delete;
  LineQueue& operator=(const LineQueue&) = delete;

  // Faults in every page of the cells, so that a thread that logs seldom meets a fresh one.
  // Adding zero changes no cell, whoever holds it.
  void warm() {
    constexpr std::size_t kPerPage = 4096 / sizeof(Cell);
    for (std::size_t i = 0; i < cap_; i += kPerPage) turn(i).fetch_add(0, std::memory_order_relaxed);
  }

  // Copies the line into the next free cell; false when every cell holds a line.
  bool push(std::string_view line) {
    // Most lines fit in the cell itself. A longer one gets storage of its own, made before a
    // cell is claimed and freed by the writer once it is written, so a cell never keeps the
    // memory of a long line it once held.
    char* spill = nullptr;
    if (line.size() > kInline) {
      if (spilled_.fetch_add(line.size(), std::memory_order_relaxed) + line.size() > spill_budget_) {
        spilled_.fetch_sub(line.size(), std::memory_order_relaxed);
        return false;
      }
      spill = new (std::nothrow) char[line.size()];
      if (!spill) {
        spilled_.fetch_sub(line.size(), std::memory_order_relaxed);
        return false;
      }
      std::memcpy(spill, line.data(), line.size());
    }
    std::size_t pos = head_.load(std::memory_order_relaxed);
    Cell* c;
    for (;;) {
      std::size_t i = pos % cap_;
      c = &cells_[i];
      std::size_t seq = turn(i).load(std::memory_order_acquire) + i;
      auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
      if (diff == 0) {
        if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
      } else if (diff < 0) {
        if (spill) {
          delete[] spill;
          spilled_.fetch_sub(line.size(), std::memory_order_relaxed);
        }
        return false;  // full
      } else {
        pos = head_.load(std::memory_order_relaxed);
      }
    }
    if (spill) c->spill = spill;
    else std::memcpy(c->text, line.data(), line.size());
    c->len = line.size();
    turn(pos % cap_).store(pos + 1 - pos % cap_, std::memory_order_release);
    return true;
  }

  // Appends the oldest line to `out`; false when none is waiting.
  bool pop_into(std::string& out) {
    std::size_t i = tail_ % cap_;
    Cell& c = cells_[i];
    if (turn(i).load(std::memory_order_acquire) + i != tail_ + 1) return false;
    if (c.spill) {
      out.append(c.spill, c.len);
      delete[] c.spill;
      c.spill = nullptr;
      spilled_.fetch_sub(c.len, std::memory_order_relaxed);
    } else {
      out.append(c.text, c.len);
    }
    turn(i).store(tail_ + cap_ - i, std::memory_order_release);
    ++tail_;
    return true;
  }

  // Lines accepted so far (claimed cells included).
  std::uint64_t pushed() const { return head_.load(std::memory_order_acquire); }

 private:
  static constexpr std::size_t kCell = 128;
  // Plain data, so zeroed memory is a row of empty cells.
  struct alignas(64) Cell {
    std::size_t seq;  // the cell's turn less its index; read and written atomically
    std::size_t len;
    char* spill;  // a long line's own storage, owned until the writer takes it
    char text[kCell - 3 * sizeof(std::size_t)];
  };
  static_assert(std::is_trivial_v<Cell>);
  std::atomic_ref<std::size_t> turn(std::size_t i) const { return std::atomic_ref<std::size_t>(cells_[i].seq); }
  static constexpr std::size_t kInline = sizeof(Cell::text);
  static_assert(sizeof(Cell) == kCell);
  const std::size_t cap_;
  const std::size_t spill_budget_;
  void* block_;
  Cell* cells_;
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> spilled_{0};
  alignas(64) std::size_t tail_ = 0;  // consumer only
};

}  // namespace velk::log::detail

#pragma once
// The web engine hands the page its keys and its pointer presses in two queues of its own, each
// waiting for the page before sending the next: on a busy page a key typed after a click can reach
// the page before the click, and a click made after typing before the last keys. Here the user's
// order is kept: a key or press waits while the page has not yet seen an earlier one of the other
// queue, and everything the user does after it waits behind it.
#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace velk::fw {

enum class InputKind {
  key,      // a key pressed: the page sees it as a keydown
  pointer,  // the first button down or the last one up: a pointerdown or pointerup
  other,    // the rest (releases of keys, moves, scrolls, chorded buttons): never seen apart
};

template <class Event>
class InputOrder {
 public:
  using Clock = std::chrono::steady_clock;
  // What waits for an event the page never sees (a key the engine dropped) goes once the page has
  // seen none of that kind for this long. A busy page that still sees them keeps it waiting; the
  // engine's pointer events alone can take most of a second to reach a page that is drawing.
  static constexpr std::chrono::milliseconds kGiveUp{5000};

  // The user's next event: true when it may go to the engine now, counted as unseen; otherwise it
  // is kept, in order, and comes back from `seen` or `expire`.
  bool arrive(InputKind kind, Event event, Clock::time_point now) {
    if (waiting_.empty() && free(kind)) {
      sent(kind, now);
      return true;
    }
    waiting_.emplace_back(kind, std::move(event));
    return false;
  }

  // The page saw a key or a press: the events it freed, in order, each counted as sent.
  std::vector<Event> seen(InputKind kind, Clock::time_point now) {
    auto& n = unseen_[index(kind)];
    if (n > 0) --n;
    last_moved_[index(kind)] = now;
    return release(now);
  }

  // The events whose wait ran out by now, with those behind them that are then free.
  std::vector<Event> expire(Clock::time_point now) {
    if (waiting_.empty()) return {};
    const auto other = index(opposite(waiting_.front().first));
    if (now - last_moved_[other] >= kGiveUp) unseen_[other] = 0;
    return release(now);
  }

  // A new document: nothing the old one was to see will be seen; what waits goes to the new one.
  std::vector<Event> reset(Clock::time_point now) {
    unseen_ = {0, 0};
    return release(now);
  }

  // When `expire` may next free something, while anything waits.
  std::optional<Clock::time_point> deadline() const {
    if (waiting_.empty()) return std::nullopt;
    return last_moved_[index(opposite(waiting_.front().first))] + kGiveUp;
  }

  std::size_t waiting() const { return waiting_.size(); }

 private:
  static constexpr std::size_t index(InputKind k) { return k == InputKind::key ? 0 : 1; }
  static constexpr InputKind opposite(InputKind k) {
    return k == InputKind::key ? InputKind::pointer : k == InputKind::pointer ? InputKind::key : InputKind::other;
  }
  // Keys wait for presses and presses for keys; the rest waits only behind what already waits.
  bool free(InputKind k) const { return k == InputKind::other || unseen_[index(opposite(k))] == 0; }

  void sent(InputKind k, Clock::time_point now) {
    if (k == InputKind::other) return;
    ++unseen_[index(k)];
    last_moved_[index(k)] = now;
  }

  std::vector<Event> release(Clock::time_point now) {
    std::vector<Event> out;
    while (!waiting_.empty() && free(waiting_.front().first)) {
      auto [kind, event] = std::move(waiting_.front());
      waiting_.pop_front();
      sent(kind, now);
      out.push_back(std::move(event));
    }
    return out;
  }

  std::array<int, 2> unseen_{0, 0};
  // When each kind last went to the engine or was seen by the page.
  std::array<Clock::time_point, 2> last_moved_{};
  std::deque<std::pair<InputKind, Event>> waiting_;
};

}  // namespace velk::fw

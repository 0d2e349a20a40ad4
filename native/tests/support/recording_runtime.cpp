/*
 * Keeps emitted events and focus requests in memory so that a test can inspect or await them. An
 * emission first runs on_emit, then appends under the mutex and wakes the waiters. Readers receive
 * copies, so they can examine them while other threads go on emitting.
 */
#include "tests/support/recording_runtime.hpp"

#include <algorithm>

namespace velk::testing {

Result<void> RecordingRuntime::emit_event(std::string_view name, const fw::Json& payload) {
  // Runs before the lock is taken, so the callback may call events(), which does not yet hold this
  // event.
  if (on_emit) on_emit(name, payload);
  {
    std::lock_guard l(m_);
    events_.push_back(Event{std::string(name), payload, {}});
  }
  cv_.notify_all();
  return {};
}

Result<void> RecordingRuntime::emit_event_text(std::string_view name, std::string payload) {
  // Parsed if the record or the callback needs the value; otherwise the payload stays null and the
  // text alone is kept. Malformed text throws here, before anything is recorded.
  fw::Json value = read_text || on_emit ? fw::Json::parse(payload) : fw::Json();
  if (on_emit) on_emit(name, value);
  {
    std::lock_guard l(m_);
    events_.push_back(Event{std::string(name), std::move(value), std::move(payload)});
  }
  cv_.notify_all();
  return {};
}

std::vector<Event> RecordingRuntime::events() const {
  std::lock_guard l(m_);
  return events_;
}

std::vector<Event> RecordingRuntime::events_named(std::string_view name) const {
  std::vector<Event> out;
  for (auto& e : events())
    if (e.name == name) out.push_back(e);
  return out;
}

bool RecordingRuntime::wait_for(const std::function<bool(const std::vector<Event>&)>& pred,
                                std::chrono::milliseconds limit) {
  std::unique_lock l(m_);
  // The predicate runs with the mutex held and must use its argument: calling events() from it
  // would lock the same mutex twice.
  return cv_.wait_for(l, limit, [&] { return pred(events_); });
}

bool RecordingRuntime::wait_count(std::string_view name, std::size_t n, std::chrono::milliseconds limit) {
  return wait_for(
      [&](const std::vector<Event>& ev) {
        // Events from before the call count as well, so call clear() first to wait for new ones.
        return std::size_t(std::count_if(ev.begin(), ev.end(), [&](const Event& e) { return e.name == name; })) >= n;
      },
      limit);
}

void RecordingRuntime::focus_window(std::string_view label) {
  std::lock_guard l(m_);
  focused_.emplace_back(label);
}

std::vector<std::string> RecordingRuntime::focused() const {
  std::lock_guard l(m_);
  return focused_;
}

void RecordingRuntime::clear() {
  std::lock_guard l(m_);
  // The focus requests are kept.
  events_.clear();
}

}  // namespace velk::testing

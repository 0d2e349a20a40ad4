/*
 * Counts the current page's listeners and gathers named events into one JSON array for it.
 * Emitting queues an event under the mutex, and the emit that finds the queue empty schedules the
 * flush. The flush takes the whole queue, drops names without listeners and dispatches the rest.
 * The counts carry no lock, so they are read in the flush on the main thread, not while emitting.
 */
#include "framework/page_events.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "framework/runtime.hpp"

namespace velk::fw {

bool ListenerCounts::enter(std::string_view document) {
  if (document == document_) return true;
  // A retired token is refused, so a late call cannot make a replaced page current again.
  if (std::find(retired_.begin(), retired_.end(), document) != retired_.end()) return false;
  clear();
  document_ = std::string(document);
  return true;
}

void ListenerCounts::clear() {
  counts_.clear();
  if (document_.empty()) return;
  if (retired_.size() == kRetiredKept) retired_.erase(retired_.begin());
  retired_.push_back(std::move(document_));
  document_.clear();
}

void ListenerCounts::listen(std::string_view name) {
  auto it = counts_.find(name);
  if (it == counts_.end()) it = counts_.emplace(std::string(name), 0).first;
  ++it->second;
}

void ListenerCounts::unlisten(std::string_view name) {
  auto it = counts_.find(name);
  if (it != counts_.end() && it->second > 0) --it->second;
}

bool ListenerCounts::listened(std::string_view name) const {
  auto it = counts_.find(name);
  return it != counts_.end() && it->second > 0;
}

std::int64_t EventBatcher::steady_now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Starting one window in the past lets the first event go without a delay.
EventBatcher::EventBatcher(Platform& platform, const ListenerCounts& listeners, Clock clock)
    : platform_(platform), listeners_(listeners), clock_(std::move(clock)), last_flush_us_(clock_() - kCoalesceUs) {}

Result<void> EventBatcher::emit(std::string_view name, const Json& payload) {
  if (!valid_event_name(name)) return fail(fmt::format("invalid event name: {}", name));
  return emit_text(name, payload.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Result<void> EventBatcher::emit_text(std::string_view name, std::string text) {
  if (!valid_event_name(name)) return fail(fmt::format("invalid event name: {}", name));
  bool schedule;
  std::int64_t since;
  {
    // The emptiness test and the push share one lock, so two threads cannot both schedule for the
    // same batch.
    std::lock_guard lock(mutex_);
    schedule = pending_.empty();
    pending_.emplace_back(std::string(name), std::move(text));
    since = clock_() - last_flush_us_;
  }
  if (!schedule) return {};  // a flush is already on its way
  // An event 1500 us after the last flush is posted with the full 4 ms delay, not the 2.5 ms left.
  if (since >= kCoalesceUs)
    platform_.post([this] { flush(); });
  else
    platform_.post_after(std::chrono::milliseconds(kCoalesceUs / 1000), [this] { flush(); });
  return {};
}

void EventBatcher::flush() {
  std::vector<std::pair<std::string, std::string>> batch;
  {
    std::lock_guard lock(mutex_);
    last_flush_us_ = clock_();
    // The swap leaves the queue empty, so the next emit schedules its own flush, and the dispatch
    // runs without the lock.
    batch.swap(pending_);
  }
  std::string text = "[";
  for (auto& [name, payload] : batch) {
    if (!listeners_.listened(name)) continue;
    if (text.size() > 1) text += ',';
    // Payloads are JSON text already.
    text += '[';
    text += Json(name).dump();
    text += ',';
    text += payload;
    text += ']';
  }
  text += "]";
  if (text != "[]") platform_.dispatch_to_page(text);
}

}  // namespace velk::fw

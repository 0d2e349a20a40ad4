#pragma once
// A runtime without a window for the native tests: records focus requests and every emitted event.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/runtime.hpp"

namespace velk::testing {

struct Event {
  std::string name;
  fw::Json payload;
  std::string text;  // the payload's JSON text, for an event emitted as text
};

class RecordingRuntime : public fw::Runtime {
 public:
  Result<void> emit_event(std::string_view name, const fw::Json& payload) override;
  Result<void> emit_event_text(std::string_view name, std::string payload) override;
  // Off: an event emitted as text keeps its text only, so that measuring memory measures the
  // relay and not this record of it.
  bool read_text = true;
  void focus_window(std::string_view label) override;
  [[noreturn]] void restart() override { std::abort(); }
  void exit(int) override {}

  std::vector<std::string> focused() const;
  std::vector<Event> events() const;
  std::vector<Event> events_named(std::string_view name) const;
  // Waits until the predicate holds over the events so far.
  bool wait_for(const std::function<bool(const std::vector<Event>&)>& pred,
                std::chrono::milliseconds limit = std::chrono::seconds(10));
  bool wait_count(std::string_view name, std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10));
  void clear();
  // Called on the emitting thread, for benchmarks.
  std::function<void(std::string_view, const fw::Json&)> on_emit;

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<Event> events_;
  std::vector<std::string> focused_;
};

}  // namespace velk::testing

#pragma once
// Events on their way to the pages: the listener counts the pages keep, and the batching that
// lets a burst of events travel in one call to the page.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/app.hpp"
#include "framework/platform.hpp"

namespace velk::fw {

// How many listeners the current document has per event name. Main thread only.
// Each page names itself with a token of its own on every call. The web view tells us of a new
// document (its commit) on another path than the page's calls, and either may come first, so the
// document is known by its token instead: a new token ends the listeners of the one before it,
// and the late calls of a page already replaced change nothing.
class ListenerCounts {
 public:
  // False for a page that was replaced; a new page becomes the current one with no listeners.
  bool enter(std::string_view document);
  void listen(std::string_view name);
  // Never below zero: an unlisten without a listen is ignored.
  void unlisten(std::string_view name);
  // Ends the current page's listeners; its later calls are ignored like any replaced page's.
  void clear();
  bool listened(std::string_view name) const;

 private:
  static constexpr std::size_t kRetiredKept = 64;
  std::map<std::string, int, std::less<>> counts_;
  std::string document_;
  std::vector<std::string> retired_;  // oldest first
};

class EventBatcher {
 public:
  // Microseconds of a steady clock.
  using Clock = std::function<std::int64_t()>;
  static constexpr std::int64_t kCoalesceUs = 4000;

  EventBatcher(Platform& platform, const ListenerCounts& listeners, Clock clock = steady_now_us);

  // Any thread. A lone event goes at once; events that follow a delivery within the coalescing
  // window wait for it to pass and share one call.
  Result<void> emit(std::string_view name, const Json& payload);
  // The payload as JSON text, one valid value, sent as it is.
  Result<void> emit_text(std::string_view name, std::string payload);
  // Main thread: sends what is pending to the page, dropping events nobody listens to.
  void flush();

  static std::int64_t steady_now_us();

 private:
  Platform& platform_;
  const ListenerCounts& listeners_;
  Clock clock_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> pending_;  // name, payload JSON text
  std::int64_t last_flush_us_;
};

}  // namespace velk::fw

/*
 * Passes log messages to a replaceable sink shared by all threads, and drops them while none is
 * set.
 */
#include "framework/framework_log.hpp"

#include <mutex>

namespace velk::fw {
namespace {
std::mutex g_mutex;
std::shared_ptr<const LibraryLogSink> g_sink;
}  // namespace

void set_log_sink(LibraryLogSink sink) {
  auto next = sink ? std::make_shared<const LibraryLogSink>(std::move(sink)) : nullptr;
  std::lock_guard lock(g_mutex);
  g_sink = std::move(next);
}

void log(LogLevel level, std::string_view target, std::string_view message) {
  std::shared_ptr<const LibraryLogSink> sink;
  {
    std::lock_guard lock(g_mutex);
    // The copied pointer keeps the sink alive if another thread replaces it, and calling it
    // unlocked lets it log again.
    sink = g_sink;
  }
  if (sink) (*sink)(static_cast<int>(level), target, message);
}

}  // namespace velk::fw

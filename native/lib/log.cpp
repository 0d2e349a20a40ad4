// The installed log: the filter, the console copy and the file output behind its writer.
#include "lib/log.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "lib/env.hpp"
#include "lib/log_format.hpp"
#include "lib/log_writer.hpp"

namespace velk::log {
namespace {

struct Logger {
  Options options;
  detail::FileWriter* file = nullptr;  // lives for the process once installed
};

Logger* default_logger() {
  static Logger l;  // console only, filter "info", UTC, no colour
  return &l;
}

std::atomic<Logger*> g_logger{nullptr};

Logger& current() {
  Logger* l = g_logger.load(std::memory_order_acquire);
  return l ? *l : *default_logger();
}

void write_all(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // no console attached, or it went away: nothing to do
    s.remove_prefix(std::size_t(n));
  }
}

// Whether fd is the null device, where a console copy has no effect.
bool is_null_device(int fd) {
  struct stat st {};
  struct stat null {};
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 &&
         st.st_rdev == null.st_rdev;
}

// The daily log as the writer's sink.
class DailySink final : public FileSink {
 public:
  explicit DailySink(std::unique_ptr<daily_log::DailyLog> log) : log_(std::move(log)) {}
  Result<std::size_t> write(std::string_view bytes) override { return log_->write(bytes); }
  bool broken() const override { return log_->broken(); }

 private:
  std::unique_ptr<daily_log::DailyLog> log_;
};

}  // namespace

bool enabled(Level level, std::string_view target) { return current().options.filter.enabled(level, target); }

void write(Level level, std::string_view, std::string_view message, std::initializer_list<Field> fields) {
  Logger& l = current();
  auto now = std::chrono::system_clock::now();
  std::string_view stamp = detail::cached_timestamp(now, l.options.offset_seconds);
  fmt::memory_buffer plain;
  detail::format_into(plain, stamp, level, message, fields, false, kMaxLineBytes);
  if (l.options.console_fd >= 0) {
    if (l.options.colour) {
      fmt::memory_buffer coloured;
      detail::format_into(coloured, stamp, level, message, fields, true, kMaxLineBytes);
      write_all(l.options.console_fd, {coloured.data(), coloured.size()});
    } else {
      write_all(l.options.console_fd, {plain.data(), plain.size()});
    }
  }
  if (l.file) l.file->offer({plain.data(), plain.size()});
}

bool colour_from_env() {
  auto v = env::text("NO_COLOR");
  return !v || v->empty();
}

Result<void> install(Options options, std::unique_ptr<FileSink> sink) {
  // A windowed program usually runs with its output on the null device: skip the system call.
  if (is_null_device(options.console_fd)) options.console_fd = -1;
  auto* l = new Logger{std::move(options), nullptr};  // never freed: other threads may hold it
  if (sink) {
    auto* out = new detail::FileWriter(l->options.queue_capacity, std::move(sink), l->options.start_paused);
    try {
      std::thread([out] { out->run(); }).detach();
    } catch (const std::system_error& e) {
      delete out;
      delete l;
      return fail(fmt::format("failed to start the non-blocking log writer thread: {}", e.what()));
    }
    l->file = out;
  }
  Logger* previous = g_logger.exchange(l, std::memory_order_acq_rel);
  if (previous && previous->file) previous->file->flush(std::chrono::seconds(3));
  static std::once_flag at_exit;
  std::call_once(at_exit, [] { std::atexit([] { flush(); }); });
  return {};
}

Result<void> install(Options options, std::unique_ptr<daily_log::DailyLog> file) {
  return install(std::move(options), file ? std::make_unique<DailySink>(std::move(file)) : nullptr);
}

void resume_writer() {
  if (auto* f = current().file) f->resume();
}

void flush(std::chrono::milliseconds limit) {
  if (auto* f = current().file) f->flush(limit);
}

Stats stats() {
  auto* f = current().file;
  return f ? f->stats() : Stats{};
}

}  // namespace velk::log

#include "lib/log.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

#include "lib/env.hpp"
#include "velk-types/daily_log/daily_log.hpp"

namespace velk::log {
namespace {

// ---- Bounded queue: many producers, one consumer; a full queue refuses, never waits. -----

class LineQueue {
 public:
  explicit LineQueue(std::size_t capacity) : cap_(capacity), cells_(new Cell[capacity]) {
    for (std::size_t i = 0; i < cap_; ++i) cells_[i].seq.store(i, std::memory_order_relaxed);
  }

  bool push(std::string&& line) {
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
    c->line = std::move(line);
    c->seq.store(pos + 1, std::memory_order_release);
    return true;
  }

  bool pop(std::string& out) {
    Cell& c = cells_[tail_ % cap_];
    if (c.seq.load(std::memory_order_acquire) != tail_ + 1) return false;
    out = std::move(c.line);
    c.line = std::string();
    c.seq.store(tail_ + cap_, std::memory_order_release);
    ++tail_;
    return true;
  }

  std::uint64_t pushed() const { return head_.load(std::memory_order_acquire); }

 private:
  struct alignas(64) Cell {
    std::atomic<std::size_t> seq;
    std::string line;
  };
  const std::size_t cap_;
  std::unique_ptr<Cell[]> cells_;
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::size_t tail_ = 0;  // consumer only
};

// ---- The installed log ------------------------------------------------------------------

struct FileOutput {
  FileOutput(std::size_t capacity, std::unique_ptr<daily_log::DailyLog> f, bool paused)
      : queue(capacity), file(std::move(f)), paused(paused) {}

  LineQueue queue;
  std::unique_ptr<daily_log::DailyLog> file;
  std::atomic<std::uint64_t> dropped{0};
  std::atomic<std::uint64_t> failed{0};
  alignas(64) std::atomic<std::uint64_t> done{0};  // lines taken and handled by the writer
  std::atomic<bool> sleeping{false};
  std::atomic<bool> paused;
  std::mutex m;
  std::condition_variable cv;

  void wake() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (sleeping.load(std::memory_order_relaxed) && sleeping.exchange(false)) {
      std::lock_guard lock(m);
      cv.notify_one();
    }
  }

  void offer(std::string&& line) {
    if (!queue.push(std::move(line))) {
      dropped.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    // A wake costs a system call and a thread switch per line; a steady trickle waits for the
    // writer's next round instead, and only a filling queue wakes it early.
    if (queue.pushed() - done.load(std::memory_order_relaxed) >= kWakeAt) wake();
  }

  // Writes the lines until all bytes are out; on a failed write the lines are lost.
  void write_whole(std::string_view line, std::uint64_t count) {
    while (!line.empty()) {
      auto n = file->write(line);
      if (!n) {
        failed.fetch_add(count, std::memory_order_relaxed);
        if (file->broken()) {
          std::fprintf(stderr, "%s\n", n.error().c_str());
          std::fflush(stderr);
        }
        return;  // the line is lost; the next one is tried
      }
      if (*n == 0) {
        failed.fetch_add(count, std::memory_order_relaxed);
        return;
      }
      line.remove_prefix(*n);
    }
  }

  [[noreturn]] void run() {
    std::string line, batch;
    for (;;) {
      // Whole lines, oldest first, several per write when they are waiting: one write per
      // line could not keep up with busy threads.
      std::uint64_t n = 0;
      batch.clear();
      while (batch.size() < kBatchBytes && !paused.load(std::memory_order_acquire) && queue.pop(line)) {
        batch += line;
        ++n;
      }
      if (n > 0) {
        // A file whose new day cannot be opened takes nothing more; its lines are discarded.
        if (!file->broken()) write_whole(batch, n);
        done.fetch_add(n, std::memory_order_release);
        continue;
      }
      sleeping.store(true);
      std::atomic_thread_fence(std::memory_order_seq_cst);
      if (!paused.load() && queue.pushed() != done.load()) {
        sleeping.store(false);
        continue;
      }
      std::unique_lock lock(m);
      cv.wait_for(lock, kRound, [&] { return !sleeping.load(); });
      sleeping.store(false);
    }
  }
  static constexpr std::size_t kBatchBytes = 64 * 1024;
  static constexpr std::uint64_t kWakeAt = 1024;
  static constexpr std::chrono::milliseconds kRound{5};
};

struct Logger {
  Options options;
  FileOutput* file = nullptr;  // lives for the process once installed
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

int level_from_name(std::string_view w) {
  std::string l;
  for (char c : w) l += char((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  if (l == "off") return 0;
  if (l == "error") return 1;
  if (l == "warn") return 2;
  if (l == "info") return 3;
  if (l == "debug") return 4;
  if (l == "trace") return 5;
  return -1;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

constexpr std::string_view kLevelText[] = {"", "ERROR", " WARN", " INFO", "DEBUG", "TRACE"};
constexpr std::string_view kLevelColour[] = {"", "\x1b[31m", "\x1b[33m", "\x1b[32m", "\x1b[34m", "\x1b[35m"};
constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kItalic = "\x1b[3m";
constexpr std::string_view kReset = "\x1b[0m";

// One control character as "\n", "\t", "\r", "\0" or "\u{1b}".
void escape_control(std::string& out, unsigned cp) {
  switch (cp) {
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case 0: out += "\\0"; break;
    default: fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", cp);
  }
}

// Walks the text and escapes C0, DEL and C1 controls (and quotes and backslashes if asked).
void escape_into(std::string& out, std::string_view s, bool quotes_too) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) {
      escape_control(out, c);
    } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
      escape_control(out, static_cast<unsigned char>(s[++i]));
    } else if (quotes_too && (c == '"' || c == '\\')) {
      out += '\\';
      out += char(c);
    } else {
      out += char(c);
    }
  }
}

void write_all(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // no console attached, or it went away: nothing to do
    s.remove_prefix(std::size_t(n));
  }
}

// The timestamp of the current second, cached per thread.
struct StampCache {
  std::int64_t second = INT64_MIN;
  int offset = 0;
  char text[32] = {};
  std::size_t len = 0;
};

std::string_view cached_timestamp(std::chrono::system_clock::time_point t, int offset) {
  thread_local StampCache cache;
  auto sec = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
  if (sec != cache.second || offset != cache.offset) {
    std::string s = format_timestamp(t, offset);
    cache.len = std::min(s.size(), sizeof cache.text);
    std::copy_n(s.data(), cache.len, cache.text);
    cache.second = sec;
    cache.offset = offset;
  }
  return {cache.text, cache.len};
}

void format_into(fmt::memory_buffer& out, std::string_view stamp, Level level, std::string_view message,
                 std::initializer_list<Field> fields, bool colour) {
  auto put = [&](std::string_view s) { out.append(s.data(), s.data() + s.size()); };
  int l = static_cast<int>(level);
  if (l < 1 || l > 5) l = 3;
  if (colour) put(kDim), put(stamp), put(kReset);
  else put(stamp);
  put(" ");
  if (colour) put(kLevelColour[l]), put(kLevelText[l]), put(kReset);
  else put(kLevelText[l]);
  put(" ");
  put(message);
  for (const Field& f : fields) {
    put(" ");
    if (colour) put(kItalic), put(f.name), put(kReset), put(kDim), put("="), put(kReset);
    else put(f.name), put("=");
    if (f.quoted) {
      std::string q = "\"";
      escape_into(q, f.value, true);
      q += '"';
      put(q);
    } else {
      put(f.value);
    }
  }
  put("\n");
}

}  // namespace

// ---- Filter ------------------------------------------------------------------------------

Filter Filter::info() { return Filter(); }

std::optional<Filter> Filter::parse(std::string_view text) {
  Filter f;
  bool any = false, has_default = false;
  while (true) {
    auto comma = text.find(',');
    std::string_view d = trim_blanks(text.substr(0, comma));
    if (!d.empty()) {
      any = true;
      auto eq = d.find('=');
      if (eq == std::string_view::npos) {
        int lv = level_from_name(d);
        if (lv >= 0) {
          f.default_max_ = lv;
          has_default = true;
        } else {
          if (d.find_first_of("[]{}\" ") != std::string_view::npos) return std::nullopt;
          f.directives_.push_back({std::string(d), 5});
        }
      } else {
        std::string_view target = trim_blanks(d.substr(0, eq));
        int lv = level_from_name(trim_blanks(d.substr(eq + 1)));
        if (target.empty() || lv < 0 || target.find_first_of("[]{}\" =") != std::string_view::npos)
          return std::nullopt;
        f.directives_.push_back({std::string(target), lv});
      }
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (!any) return Filter::info();
  if (!has_default) f.default_max_ = 0;  // only the named targets
  std::stable_sort(f.directives_.begin(), f.directives_.end(),
                   [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
  return f;
}

bool Filter::enabled(Level level, std::string_view target) const {
  int lv = static_cast<int>(level);
  for (const Directive& d : directives_) {
    if (target.starts_with(d.target) &&
        (target.size() == d.target.size() || target.substr(d.target.size()).starts_with("::")))
      return lv <= d.max;
  }
  return lv <= default_max_;
}

Filter filter_from_env() {
  if (auto v = env::text("VELK_LOG"))
    if (auto f = Filter::parse(*v)) return *f;
  return Filter::info();
}

// ---- Offset ------------------------------------------------------------------------------

std::optional<TzOffset> parse_tz_offset(std::string_view value) {
  std::string_view v = env::trim_unicode_space(value);
  if (v.empty()) return std::nullopt;
  if (v.size() == 3) {
    std::string up;
    for (char c : v) up += char((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
    if (up == "UTC" || up == "GMT") return TzOffset{0, true};
  }
  int sign;
  if (v.front() == '+') sign = 1;
  else if (v.front() == '-') sign = -1;
  else return std::nullopt;
  std::string digits;
  for (char c : v.substr(1))
    if (c != ':') digits += c;
  // Three digits cannot be split without guessing: refused like any other odd length.
  if (digits.size() != 2 && digits.size() != 4) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  int hours = (digits[0] - '0') * 10 + (digits[1] - '0');
  int minutes = digits.size() == 4 ? (digits[2] - '0') * 10 + (digits[3] - '0') : 0;
  if (hours > 14 || minutes > 59) return std::nullopt;
  return TzOffset{sign * (hours * 3600 + minutes * 60), false};
}

std::string offset_text(int seconds) {
  int a = seconds < 0 ? -seconds : seconds;
  return fmt::format("{}{:02}:{:02}:{:02}", seconds < 0 ? '-' : '+', a / 3600, (a / 60) % 60, a % 60);
}

LogOffset detect_log_offset(const EnvLookup& env) {
  LogOffset out;
  for (const char* name : {"VELK_TZ", "TZ"}) {
    auto value = env(name);
    if (!value) continue;
    auto parsed = parse_tz_offset(*value);
    if (!parsed) continue;
    if (parsed->names_utc) out.messages.push_back({Level::Warn, "[timezone] Using UTC"});
    out.seconds = parsed->seconds;
    out.messages.push_back({Level::Info, fmt::format("[timezone] Using offset from {}={}: {}", name, *value,
                                                     offset_text(parsed->seconds))});
    return out;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local)) {
    std::tm copy = local;
    long diff = static_cast<long>(::timegm(&copy) - now);
    if (diff > -93600 && diff < 93600) {
      out.seconds = static_cast<int>(diff);
      out.messages.push_back({Level::Info, "[timezone] Detected via localtime: " + offset_text(out.seconds)});
      return out;
    }
    long off = local.tm_gmtoff;
    if (off > -93600 && off < 93600) {
      out.seconds = static_cast<int>(off);
      out.messages.push_back({Level::Info, "[timezone] Detected via tm_gmtoff: " + offset_text(out.seconds)});
      return out;
    }
  }
  out.seconds = 0;
  out.messages.push_back({Level::Warn, "[timezone] No local offset found, using UTC: +00:00:00"});
  return out;
}

LogOffset detect_log_offset() {
  return detect_log_offset([](const char* name) { return env::text(name); });
}

// ---- Line --------------------------------------------------------------------------------

std::string format_timestamp(std::chrono::system_clock::time_point t, int offset_seconds) {
  auto sec = std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count() + offset_seconds;
  std::time_t tt = static_cast<std::time_t>(sec);
  std::tm tm{};
  if (!::gmtime_r(&tt, &tm)) return "<unknown time>";
  return fmt::format("{:02}/{:02}/{:02} {:02}:{:02}:{:02}", tm.tm_mday, tm.tm_mon + 1, (tm.tm_year + 1900) % 100,
                     tm.tm_hour, tm.tm_min, tm.tm_sec);
}

void format_line(std::string& out, std::chrono::system_clock::time_point t, int offset_seconds, Level level,
                 std::string_view message, std::initializer_list<Field> fields, bool colour) {
  fmt::memory_buffer buf;
  format_into(buf, format_timestamp(t, offset_seconds), level, message, fields, colour);
  out.append(buf.data(), buf.size());
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  escape_into(out, text, false);
  return out;
}

// ---- Writing -----------------------------------------------------------------------------

bool enabled(Level level, std::string_view target) { return current().options.filter.enabled(level, target); }

void write(Level level, std::string_view, std::string_view message, std::initializer_list<Field> fields) {
  Logger& l = current();
  auto now = std::chrono::system_clock::now();
  std::string_view stamp = cached_timestamp(now, l.options.offset_seconds);
  fmt::memory_buffer plain;
  format_into(plain, stamp, level, message, fields, false);
  if (l.options.console_fd >= 0) {
    if (l.options.colour) {
      fmt::memory_buffer coloured;
      format_into(coloured, stamp, level, message, fields, true);
      write_all(l.options.console_fd, {coloured.data(), coloured.size()});
    } else {
      write_all(l.options.console_fd, {plain.data(), plain.size()});
    }
  }
  if (l.file) l.file->offer(std::string(plain.data(), plain.size()));
}

bool colour_from_env() {
  auto v = env::text("NO_COLOR");
  return !v || v->empty();
}

namespace {
void flush_output(FileOutput& out, std::chrono::milliseconds limit) {
  if (out.paused.load()) return;
  std::uint64_t target = out.queue.pushed();
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (out.done.load(std::memory_order_acquire) < target && std::chrono::steady_clock::now() < deadline) {
    out.sleeping.store(true);  // makes wake() signal even if the writer is mid-sleep
    out.wake();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
}  // namespace

// Whether fd is the null device, where a console copy has no effect.
bool is_null_device(int fd) {
  struct stat st {};
  struct stat null {};
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 &&
         st.st_rdev == null.st_rdev;
}

Result<void> install(Options options, std::unique_ptr<daily_log::DailyLog> file) {
  // A windowed program usually runs with its output on the null device: skip the system call.
  if (is_null_device(options.console_fd)) options.console_fd = -1;
  auto* l = new Logger{std::move(options), nullptr};  // never freed: other threads may hold it
  if (file) {
    auto* out = new FileOutput(l->options.queue_capacity, std::move(file), l->options.start_paused);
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
  if (previous && previous->file) flush_output(*previous->file, std::chrono::seconds(3));
  static std::once_flag at_exit;
  std::call_once(at_exit, [] { std::atexit([] { flush(); }); });
  return {};
}

void resume_writer() {
  Logger& l = current();
  if (!l.file) return;
  l.file->paused.store(false, std::memory_order_release);
  l.file->sleeping.store(true);
  l.file->wake();
}

void flush(std::chrono::milliseconds limit) {
  Logger& l = current();
  if (l.file) flush_output(*l.file, limit);
}

Stats stats() {
  Logger& l = current();
  if (!l.file) return {};
  return {l.file->queue.pushed(), l.file->dropped.load(), l.file->done.load(), l.file->failed.load()};
}

}  // namespace velk::log

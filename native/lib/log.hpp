#pragma once
// The one log of both halves: console and daily file, formatted once per line.
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "framework/result.hpp"
#include "velk-types/daily_log/daily_log.hpp"

namespace velk::log {

enum class Level : std::uint8_t { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

inline constexpr std::string_view kLib = "velk_lib";
inline constexpr std::string_view kClient = "velk_lib::network::client";
inline constexpr std::string_view kUpdater = "velk_lib::updater";

// A named value after the message: quoted text is written in double quotes with escapes,
// anything else bare.
struct Field {
  std::string_view name;
  std::string value;
  bool quoted = false;
};

inline Field text(std::string_view name, std::string_view value) { return {name, std::string(value), true}; }
inline Field display(std::string_view name, std::string_view value) { return {name, std::string(value), false}; }
template <class N>
  requires std::is_arithmetic_v<N>
inline Field num(std::string_view name, N value) {
  if constexpr (std::is_same_v<N, bool>) return {name, value ? "true" : "false", false};
  else return {name, fmt::format("{}", value), false};
}

// Whether a line of this level and target passes the filter.
bool enabled(Level level, std::string_view target);
// Formats and writes one line; never waits for the file.
void write(Level level, std::string_view target, std::string_view message,
           std::initializer_list<Field> fields = {});

// Text from outside the process (page messages, server frames) with its control characters
// escaped ("\n", "\u{1b}"), so it cannot break or forge log lines. Other text is unchanged.
std::string escape_controls(std::string_view text);
// The same for text of our own that runs over several lines by design (pretty JSON): its line
// breaks stay, and what each line holds is escaped.
std::string escape_each_line(std::string_view text);

// ---- Filter ----------------------------------------------------------------------------

// Directives separated by commas, each "level" or "target=level" (a bare target enables
// every level for it); the longest matching target decides, a bare level sets the default.
// Levels: off, error, warn, info, debug, trace, in any case.
class Filter {
 public:
  static Filter info();
  static std::optional<Filter> parse(std::string_view directives);
  bool enabled(Level level, std::string_view target) const;

 private:
  struct Directive {
    std::string target;
    int max;  // 0 = off
  };
  int default_max_ = 3;
  std::vector<Directive> directives_;  // longest target first
};

// VELK_LOG when it holds valid, accepted text, else "info".
Filter filter_from_env();

// ---- Offset of the timestamps ------------------------------------------------------------

struct TzOffset {
  int seconds = 0;
  bool names_utc = false;
};
// "UTC"/"GMT" in any case, or a sign with two or four digits; colons are ignored anywhere.
std::optional<TzOffset> parse_tz_offset(std::string_view value);
// "+05:30:00", "-08:00:00".
std::string offset_text(int seconds);

struct OffsetMessage {
  Level level;
  std::string text;
};
struct LogOffset {
  int seconds = 0;
  std::vector<OffsetMessage> messages;
};
// A variable's value when it is set and valid text.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
// VELK_TZ, then TZ, then the system's zone.
LogOffset detect_log_offset(const EnvLookup& env);
LogOffset detect_log_offset();

// ---- Line layout -------------------------------------------------------------------------

// A line's text is written up to this many bytes, then "… (N more bytes)": a push or reply of
// megabytes must not cost as much in the log.
inline constexpr std::size_t kMaxLineBytes = 16 * 1024;

// "05/03/26 14:07:09" in the offset.
std::string format_timestamp(std::chrono::system_clock::time_point t, int offset_seconds);
void format_line(std::string& out, std::chrono::system_clock::time_point t, int offset_seconds, Level level,
                 std::string_view message, std::initializer_list<Field> fields, bool colour);

// ---- Outputs -----------------------------------------------------------------------------

// NO_COLOR holding non-empty text turns colour off.
bool colour_from_env();

struct Options {
  Filter filter = Filter::info();
  int offset_seconds = 0;
  bool colour = false;
  int console_fd = 1;  // -1: no console copy
  std::size_t queue_capacity = 128000;
  bool start_paused = false;  // tests: the writer takes no line until resume_writer()
};

// Where the writer thread puts the file copy: the daily log, or a stand-in.
class FileSink {
 public:
  virtual ~FileSink() = default;
  // One write of the bytes; answers how many were written.
  virtual Result<std::size_t> write(std::string_view bytes) = 0;
  // True once the sink takes nothing more (a new day's file could not be opened).
  virtual bool broken() const { return false; }
};

// Installs the filter, the console output and, when a daily log is given, the file output
// behind its writer thread. Fails when the writer thread cannot be started.
Result<void> install(Options options, std::unique_ptr<daily_log::DailyLog> file);
Result<void> install(Options options, std::unique_ptr<FileSink> sink);
// Console only.
inline Result<void> install(Options options, std::nullptr_t) {
  return install(std::move(options), std::unique_ptr<FileSink>());
}
void resume_writer();

// Waits (up to the limit) until every line queued so far has reached the file. Call it on an
// orderly exit; it is also registered to run at exit.
void flush(std::chrono::milliseconds limit = std::chrono::seconds(3));

struct Stats {
  std::uint64_t accepted = 0;  // queued for the file
  std::uint64_t dropped = 0;   // found the queue full
  std::uint64_t taken = 0;     // handled by the writer (written or lost)
  std::uint64_t failed = 0;    // lost by a failed write
};
Stats stats();

}  // namespace velk::log

#define VELK_LOG(level, target, ...)                                              \
  do {                                                                            \
    if (::velk::log::enabled(level, target)) ::velk::log::write(level, target, __VA_ARGS__); \
  } while (0)

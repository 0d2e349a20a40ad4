/*
 * Lays out one log line: stamp, padded level, message, then the fields as name=value. The pieces
 * pass through a length-limited appender that forwards them to the buffer until the limit is hit
 * and from then on only counts bytes. The same escaping walk serves quoted field values, through
 * that appender, and the public escape functions, through a plain string. The stamp is built
 * separately and can be reused from a per-thread cache.
 */
#include "lib/log_format.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ctime>
#include <iterator>

namespace velk::log {
namespace {

// Indexed by the level's number, so slot 0 is only a filler. The texts are padded to five
// characters to keep messages aligned.
constexpr std::string_view kLevelText[] = {"", "ERROR", " WARN", " INFO", "DEBUG", "TRACE"};
constexpr std::string_view kLevelColour[] = {"", "\x1b[31m", "\x1b[33m", "\x1b[32m", "\x1b[34m", "\x1b[35m"};
constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kItalic = "\x1b[3m";
constexpr std::string_view kReset = "\x1b[0m";

// One control character as "\n", "\t", "\r", "\0" or "\u{1b}".
template <class Out>
void escape_control(Out& out, unsigned cp) {
  // Uses the pointer-pair append that std::string, the format buffer and LimitedLine share, so one
  // template serves them.
  auto put = [&](std::string_view s) { out.append(s.data(), s.data() + s.size()); };
  switch (cp) {
    case '\n': put("\\n"); break;
    case '\r': put("\\r"); break;
    case '\t': put("\\t"); break;
    case 0: put("\\0"); break;
    default: {
      char text[16];
      auto end = fmt::format_to_n(text, sizeof text, "\\u{{{:x}}}", cp).out;
      out.append(text, end);
    }
  }
}

// Walks the text and escapes C0, DEL and C1 controls (and quotes and backslashes if asked).
template <class Out>
void escape_into(Out& out, std::string_view s, bool quotes_too) {
  // Ordinary bytes are copied in runs, not one by one: each escape first flushes the run before
  // it, then restarts the run after the escaped bytes.
  std::size_t plain = 0;  // start of the run of bytes not yet copied
  auto flush = [&](std::size_t end) { out.append(s.data() + plain, s.data() + end); };
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) {
      flush(i);
      escape_control(out, c);
      plain = i + 1;
    } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
      flush(i);
      escape_control(out, static_cast<unsigned char>(s[++i]));
      plain = i + 1;
    } else if (quotes_too && (c == '"' || c == '\\')) {
      flush(i);
      char esc[2] = {'\\', char(c)};
      out.append(esc, esc + 2);
      plain = i + 1;
    }
  }
  // Copies the tail after the last escape, or the whole text when nothing needed one.
  flush(s.size());
}

// Appends a line's text up to its length limit; what does not fit is only counted.
class LimitedLine {
 public:
  LimitedLine(fmt::memory_buffer& out, std::size_t limit) : out_(out), room_(limit) {}

  void append(const char* begin, const char* end) {
    auto n = std::size_t(end - begin);
    // Once something has been left out, even a short piece that would fit is refused, so the kept
    // text is an unbroken prefix of the line.
    if (left_out_ == 0 && n <= room_) {
      out_.append(begin, end);
      room_ -= n;
    } else if (left_out_ == 0) {
      // Here n exceeds the room, so begin[keep] is readable. Stepping back over continuation bytes
      // avoids splitting a character: with room 2 and "a€" (4 bytes), keep drops to 1 and 3 bytes
      // are counted as left out.
      std::size_t keep = room_;
      while (keep > 0 && (static_cast<unsigned char>(begin[keep]) & 0xC0) == 0x80) --keep;  // whole characters
      out_.append(begin, begin + keep);
      room_ = 0;
      left_out_ = n - keep;
    } else {
      left_out_ += n;
    }
  }
  void put(std::string_view s) { append(s.data(), s.data() + s.size()); }
  // Colour codes take no room; none follows the cut.
  void code(std::string_view s) {
    if (left_out_ == 0) out_.append(s.data(), s.data() + s.size());
  }
  std::size_t left_out() const { return left_out_; }

 private:
  fmt::memory_buffer& out_;
  std::size_t room_;
  // Doubles as the flag that the line has been cut.
  std::size_t left_out_ = 0;
};

}  // namespace

std::string format_timestamp(std::chrono::system_clock::time_point t, int offset_seconds) {
  // The offset is added to the UTC seconds and the sum broken down as if it were UTC, so the
  // process's own time zone plays no part.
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
  detail::format_into(buf, format_timestamp(t, offset_seconds), level, message, fields, colour, kMaxLineBytes);
  out.append(buf.data(), buf.size());
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  escape_into(out, text, false);
  return out;
}

std::string escape_each_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t start = 0;;) {
    auto nl = text.find('\n', start);
    // Each line is escaped without its "\n", which is then added back raw. A "\r" in front of it
    // is still escaped.
    escape_into(out, text.substr(start, nl == std::string_view::npos ? nl : nl - start), false);
    if (nl == std::string_view::npos) return out;
    out += '\n';
    start = nl + 1;
  }
}

namespace detail {

// The returned view points into this thread's cache: use it before the same thread calls again
// with another second or offset.
std::string_view cached_timestamp(std::chrono::system_clock::time_point t, int offset) {
  struct Cache {
    // A value no real clock reading gives, so the first call on a thread formats the stamp.
    std::int64_t second = INT64_MIN;
    int offset = 0;
    char text[32] = {};
    std::size_t len = 0;
  };
  thread_local Cache cache;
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
                 std::initializer_list<Field> fields, bool colour, std::size_t limit) {
  LimitedLine line(out, limit);
  auto code = [&](std::string_view s) {
    if (colour) line.code(s);
  };
  int l = static_cast<int>(level);
  // Keeps both table lookups in range: an unknown level is shown as INFO.
  if (l < 1 || l > 5) l = 3;
  code(kDim), line.put(stamp), code(kReset);
  line.put(" ");
  code(kLevelColour[l]), line.put(kLevelText[l]), code(kReset);
  line.put(" ");
  // The message goes out as it is, so a caller putting outside text in it must run escape_controls
  // first. Quoted fields are escaped below.
  line.put(message);
  for (const Field& f : fields) {
    line.put(" ");
    code(kItalic), line.put(f.name), code(kReset), code(kDim), line.put("="), code(kReset);
    if (f.quoted) {
      line.put("\"");
      // Escapes count against the limit at their written length: a "\n" in the value uses two
      // bytes of room.
      escape_into(line, f.value, true);
      line.put("\"");
    } else {
      line.put(f.value);
    }
  }
  if (std::size_t n = line.left_out()) {
    // The cut suppresses later colour codes, the closing reset among them, so a reset is written
    // straight to the buffer before the note.
    if (colour) out.append(kReset.data(), kReset.data() + kReset.size());
    fmt::format_to(std::back_inserter(out), "\xE2\x80\xA6 ({} more bytes)", n);
  }
  // Bypasses the limit as the note does, so a cut line still ends in a line break.
  out.push_back('\n');
}

}  // namespace detail
}  // namespace velk::log

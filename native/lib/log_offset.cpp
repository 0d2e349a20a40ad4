/*
 * Works out how many seconds the log's timestamps are shifted from UTC. Two environment variables
 * are tried in order, then the system's zone in two ways, and finally plain UTC. The first usable
 * answer ends the search. What was chosen is returned as messages beside the offset, leaving it to
 * the caller to write them.
 */
#include <ctime>

#include <fmt/format.h>

#include "lib/env.hpp"
#include "lib/log.hpp"

namespace velk::log {

std::optional<TzOffset> parse_tz_offset(std::string_view value) {
  std::string_view v = env::trim_unicode_space(value);
  if (v.empty()) return std::nullopt;
  // Only the exact three letters count. Another three-character value such as "+05" falls through
  // to the sign check.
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
  // The same bounds hold for both signs. "+05:30" becomes digits "0530" and 5 * 3600 + 30 * 60 =
  // 19800 seconds.
  if (hours > 14 || minutes > 59) return std::nullopt;
  return TzOffset{sign * (hours * 3600 + minutes * 60), false};
}

std::string offset_text(int seconds) {
  // Splitting the magnitude keeps the remainders positive: -19800 gives "-05:30:00".
  int a = seconds < 0 ? -seconds : seconds;
  return fmt::format("{}{:02}:{:02}:{:02}", seconds < 0 ? '-' : '+', a / 3600, (a / 60) % 60, a % 60);
}

LogOffset detect_log_offset(const EnvLookup& env) {
  LogOffset out;
  for (const char* name : {"VELK_TZ", "TZ"}) {
    auto value = env(name);
    if (!value) continue;
    auto parsed = parse_tz_offset(*value);
    // An unreadable value is passed over without a message: a TZ of "Europe/Paris" ends up at the
    // system lookup below.
    if (!parsed) continue;
    if (parsed->names_utc) out.messages.push_back({Level::Warn, "[timezone] Using UTC"});
    out.seconds = parsed->seconds;
    out.messages.push_back({Level::Info, fmt::format("[timezone] Using offset from {}={}: {}", name, escape_controls(*value),
                                                     offset_text(parsed->seconds))});
    return out;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local)) {
    // timegm may normalise the struct it is given, so it gets a copy and tm_gmtoff stays intact
    // for the second attempt.
    std::tm copy = local;
    // Reading the local wall clock as if it were UTC yields the offset: 14:00 local at 12:00 UTC
    // gives 7200. It holds for this moment, daylight saving included, and does not follow a later
    // change.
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

}  // namespace velk::log

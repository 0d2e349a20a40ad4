/*
 * Turns a comma-separated directive string into a list of per-target limits and decides from it
 * whether a line's level passes. Parsing is all or nothing: one malformed directive discards the
 * whole string, and the environment reader then falls back to the plain info filter. The sort at
 * the end of parsing is what lets the lookup stop at its first match.
 */
#include <algorithm>

#include "lib/env.hpp"
#include "lib/log.hpp"

namespace velk::log {
namespace {

// The numbers match the Level enum, with 0 for off, so -1 is left to mean "no level name".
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

}  // namespace

Filter Filter::info() { return Filter(); }

std::optional<Filter> Filter::parse(std::string_view text) {
  Filter f;
  bool any = false, has_default = false, has_target_level = false;
  while (true) {
    // Without a comma, npos makes substr take the rest, so the last directive runs through the
    // same body before the loop ends.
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
          // A bare word that is no level names a target to show in full; it never silences the
          // others, so a mistyped level ("warning", "1") still leaves the log at "info".
          if (d.find_first_of("[]{}\" ") != std::string_view::npos) return std::nullopt;
          f.directives_.push_back({std::string(d), 5});
        }
      } else {
        std::string_view target = trim_blanks(d.substr(0, eq));
        int lv = level_from_name(trim_blanks(d.substr(eq + 1)));
        if (target.empty() || lv < 0 || target.find_first_of("[]{}\" =") != std::string_view::npos)
          return std::nullopt;
        f.directives_.push_back({std::string(target), lv});
        has_target_level = true;
      }
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (!any) return Filter::info();
  // "velk_lib::updater=debug" alone silences other targets, while "velk_lib::updater=debug,warn"
  // keeps them at warn.
  if (!has_default && has_target_level) f.default_max_ = 0;  // only the named targets
  // Stability matters for duplicates: in "a=warn,a=debug" the one written first wins.
  std::stable_sort(f.directives_.begin(), f.directives_.end(),
                   [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
  return f;
}

bool Filter::enabled(Level level, std::string_view target) const {
  int lv = static_cast<int>(level);
  for (const Directive& d : directives_) {
    // A match must end at a "::" boundary: "velk_lib" covers "velk_lib::updater" but not
    // "velk_library".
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

}  // namespace velk::log

/*
 * Loads a .env file into the process environment and supplies the UTF-8 checks and trimming used
 * on text. load_dotenv climbs from a folder to the nearest .env, apply_dotenv_text walks its
 * lines, and valid_key and parse_value judge the two halves of an assignment. Each assignment
 * takes effect as it is read, so those before a malformed line stay. setenv changes state shared
 * by the whole process and no lock is taken here, so loading belongs before other threads use the
 * environment.
 */
#include "lib/env.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velk::env {
namespace {

// U+200B, the zero-width space, lies just past the 0x2000 range and does not count.
bool is_space_cp(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Length of the well-formed sequence at s[i], or 0.
std::size_t seq_len(std::string_view s, std::size_t i, char32_t* out) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) {
    *out = c;
    return 1;
  }
  std::size_t n;
  char32_t cp, min;
  if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F, min = 0x80;
  else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F, min = 0x800;
  else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07, min = 0x10000;
  else return 0;
  // Tested before the continuation bytes are read, so a sequence cut off at the end gives 0 and
  // never reads past the view.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // `min` refuses overlong forms: C0 AF decodes to 0x2F, below the 0x80 a two-byte sequence must
  // reach.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *out = cp;
  return n;
}

// Digits and dots may follow but not lead: `A.1` passes, `1A` does not.
bool valid_key(std::string_view k) {
  if (k.empty()) return false;
  for (std::size_t i = 0; i < k.size(); ++i) {
    char c = k[i];
    bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    bool digit = (c >= '0' && c <= '9') || c == '.';
    if (!(alpha || (i > 0 && digit))) return false;
  }
  return true;
}

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// What may follow a quoted value: blanks, then nothing or a comment.
bool rest_is_blank(std::string_view rest) {
  rest = trim_ascii(rest);
  return rest.empty() || rest.front() == '#';
}

// The value part of one assignment, or nothing when it is malformed.
std::optional<std::string> parse_value(std::string_view v) {
  v = trim_ascii(v);
  if (v.empty()) return std::string();
  if (v.front() == '\'') {
    auto end = v.find('\'', 1);
    if (end == std::string_view::npos || !rest_is_blank(v.substr(end + 1))) return std::nullopt;
    // Single quotes keep everything literally, backslashes included, so such a value cannot
    // contain a single quote.
    return std::string(v.substr(1, end - 1));
  }
  if (v.front() == '"') {
    std::string out;
    for (std::size_t i = 1; i < v.size(); ++i) {
      char c = v[i];
      if (c == '"') {
        if (!rest_is_blank(v.substr(i + 1))) return std::nullopt;
        return out;
      }
      if (c == '\\') {
        if (++i == v.size()) return std::nullopt;
        switch (v[i]) {
          case 'n': out += '\n'; break;
          case 't': out += '\t'; break;
          case 'r': out += '\r'; break;
          case '"': case '\\': case '$': case '\'': out += v[i]; break;
          // An unknown escape makes the whole line malformed instead of being kept as written.
          default: return std::nullopt;
        }
        continue;
      }
      out += c;
    }
    return std::nullopt;  // no closing quote
  }
  // Unquoted: a " #" starts a comment; quotes inside are not allowed.
  if (auto hash = v.find(" #"); hash != std::string_view::npos) v = trim_ascii(v.substr(0, hash));
  if (auto tab = v.find("\t#"); tab != std::string_view::npos) v = trim_ascii(v.substr(0, tab));
  // Checked after the comment is cut, so `a # it's` is accepted as `a`.
  if (v.find_first_of("'\"") != std::string_view::npos) return std::nullopt;
  return std::string(v);
}

}  // namespace

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    std::size_t n = seq_len(s, i, &cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string_view trim_unicode_space(std::string_view s) {
  // Leading: decode forward.
  while (!s.empty()) {
    char32_t cp;
    std::size_t n = seq_len(s, 0, &cp);
    if (n == 0 || !is_space_cp(cp)) break;
    s.remove_prefix(n);
  }
  // Trailing: step back to the start of the last sequence.
  while (!s.empty()) {
    // Steps back over at most three continuation bytes, as a sequence has at most four. For U+3000
    // (E3 80 80) it lands on E3 and all three bytes go.
    std::size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    char32_t cp;
    std::size_t n = seq_len(s, start, &cp);
    // The length test stops at a stray continuation byte: for a space followed by 80, the space
    // decodes but does not reach the end, so both stay.
    if (n == 0 || start + n != s.size() || !is_space_cp(cp)) break;
    s.remove_suffix(n);
  }
  return s;
}

std::optional<std::string> text(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  std::string s(v);
  if (!valid_utf8(s)) return std::nullopt;
  return s;
}

DotenvOutcome apply_dotenv_text(std::string_view text) {
  DotenvOutcome out;
  // Editors such as Notepad put a byte-order mark before the first line.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int line_no = 0;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++line_no;
    line = trim_ascii(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.starts_with("export ")) line = trim_ascii(line.substr(7));
    auto eq = line.find('=');
    if (eq == std::string_view::npos) {
      out.malformed_line = line_no;
      return out;
    }
    std::string_view key = trim_ascii(line.substr(0, eq));
    auto value = valid_key(key) ? parse_value(line.substr(eq + 1)) : std::nullopt;
    // A NUL would cut the value short when it is passed to setenv as a C string.
    if (!value || value->find('\0') != std::string::npos) {
      out.malformed_line = line_no;
      return out;
    }
    std::string k(key);
    // Also decides repeated keys within the file: the first assignment wins, and later ones are
    // not counted in `applied`.
    if (!std::getenv(k.c_str())) {
      ::setenv(k.c_str(), value->c_str(), 0);
      ++out.applied;
    }
  }
  return out;
}

DotenvOutcome load_dotenv(const std::filesystem::path& start) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::absolute(start, ec);
  if (ec) return {};
  for (;;) {
    std::filesystem::path candidate = dir / ".env";
    if (std::filesystem::is_regular_file(candidate, ec)) {
      std::ifstream f(candidate, std::ios::binary);
      std::stringstream ss;
      ss << f.rdbuf();
      // A .env that cannot be opened still ends the search: `file` is set and nothing is applied.
      DotenvOutcome out = f ? apply_dotenv_text(ss.str()) : DotenvOutcome{};
      out.file = candidate;
      return out;
    }
    // The root is its own parent, which ends the climb.
    if (!dir.has_parent_path() || dir.parent_path() == dir) return {};
    dir = dir.parent_path();
  }
}

}  // namespace velk::env

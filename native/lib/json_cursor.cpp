// JsonCursor: the lexical half of the strict readers.
#include "lib/json_cursor.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

namespace velk {
namespace {

// Debug form of a text inside a type error, as in `string "abc"`.
std::string debug_quoted(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) out += fmt::format("\\u{{{:x}}}", c);
        else out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Expects a code point that is no surrogate, which read_string ensures. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) out += char(cp);
  else if (cp < 0x800) out += char(0xC0 | (cp >> 6)), out += char(0x80 | (cp & 0x3F));
  else if (cp < 0x10000)
    out += char(0xE0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
  else
    out += char(0xF0 | (cp >> 18)), out += char(0x80 | ((cp >> 12) & 0x3F)),
        out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
}

}  // namespace

std::string json_position_text(std::string_view s, std::size_t consumed) {
  consumed = std::min(consumed, s.size());
  std::size_t line = 1, line_start = 0;
  for (std::size_t k = 0; k < consumed; ++k)
    if (s[k] == '\n') ++line, line_start = k + 1;
  return fmt::format(" at line {} column {}", line, consumed - line_start);
}

// Consumes the value in order to name it, so a syntax error inside it is reported in place of the
// type error. For a map or sequence only the opening bracket is consumed. Must not be called at
// the end of the text, since it peeks at once.
void JsonCursor::invalid_type(std::string_view expected) {
  char c = peek();
  std::string found;
  if (c == '{') found = "map", ++i_;
  else if (c == '[') found = "sequence", ++i_;
  else if (c == '"') found = "string " + debug_quoted(read_string());
  else if (c == 'n') literal("null"), found = "null";
  else if (c == 't') literal("true"), found = "boolean `true`";
  else if (c == 'f') literal("false"), found = "boolean `false`";
  else if (c == '-' || (c >= '0' && c <= '9')) found = read_number();
  else fail("expected value", i_ + 1);
  fail(fmt::format("invalid type: {}, expected {}", found, expected), i_);
}

// Does not look at what follows the word: `nullx` passes here, and the caller's next check meets
// the `x`.
void JsonCursor::literal(std::string_view word) {
  for (char w : word) {
    if (eof()) fail("EOF while parsing a value", i_);
    if (peek() != w) fail("expected ident", i_ + 1);
    ++i_;
  }
}

// Checks the JSON number grammar and returns a description for invalid_type, not a value;
// skip_scalar discards it. A leading zero must stand alone, so `01` fails at the 1.
std::string JsonCursor::read_number() {
  std::size_t start = i_;
  auto digit = [&] { return !eof() && peek() >= '0' && peek() <= '9'; };
  if (peek() == '-') ++i_;
  if (eof()) fail("EOF while parsing a value", i_);
  if (!digit()) fail("invalid number", i_ + 1);
  if (peek() == '0') {
    ++i_;
    if (digit()) fail("invalid number", i_ + 1);
  } else {
    while (digit()) ++i_;
  }
  bool is_float = false;
  if (!eof() && peek() == '.') {
    is_float = true;
    ++i_;
    if (eof()) fail("EOF while parsing a value", i_);
    if (!digit()) fail("invalid number", i_ + 1);
    while (digit()) ++i_;
  }
  if (!eof() && (peek() == 'e' || peek() == 'E')) {
    is_float = true;
    ++i_;
    if (!eof() && (peek() == '+' || peek() == '-')) ++i_;
    if (eof()) fail("EOF while parsing a value", i_);
    if (!digit()) fail("invalid number", i_ + 1);
    while (digit()) ++i_;
  }
  std::string text(s_.substr(start, i_ - start));
  if (!is_float) {
    // Cleared first because strtoll and strtoull set errno only on failure. An integer out of
    // range falls through to the floating-point form: 18446744073709551615 is still an integer,
    // one more is not.
    errno = 0;
    char* end = nullptr;
    if (text[0] == '-') {
      long long v = std::strtoll(text.c_str(), &end, 10);
      if (errno == 0) return fmt::format("integer `{}`", v);
    } else {
      unsigned long long v = std::strtoull(text.c_str(), &end, 10);
      if (errno == 0) return fmt::format("integer `{}`", v);
    }
  }
  double d = std::strtod(text.c_str(), nullptr);
  // `1e999` is valid grammar but overflows to infinity, so it is refused here.
  if (std::isinf(d)) fail("number out of range", i_);
  return fmt::format("floating point `{}`", d);
}

unsigned JsonCursor::hex4() {
  unsigned v = 0;
  for (int k = 0; k < 4; ++k) {
    if (eof()) fail("EOF while parsing a string", i_);
    char c = peek();
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) fail("invalid escape", i_ + 1);
    v = v * 16 + unsigned(d);
    ++i_;
  }
  return v;
}


// Expects i_ on the opening quote and leaves it just past the closing one. Bytes from 0x80 up are
// copied without a UTF-8 check.
std::string JsonCursor::read_string() {
  ++i_;  // "
  std::string out;
  for (;;) {
    if (eof()) fail("EOF while parsing a string", i_);
    unsigned char c = static_cast<unsigned char>(peek());
    ++i_;
    if (c == '"') return out;
    // i_ has already moved past the character, so it is counted without the usual + 1.
    if (c < 0x20) fail("control character (\\u0000-\\u001F) found while parsing a string", i_);
    if (c != '\\') {
      out += char(c);
      continue;
    }
    if (eof()) fail("EOF while parsing a string", i_);
    char e = peek();
    ++i_;
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        char32_t cp = hex4();
        // A low half may only follow a high one, so meeting it first is an error.
        if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone leading surrogate in hex escape", i_);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (i_ + 1 >= s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u') {
            if (eof()) fail("EOF while parsing a string", i_);
            fail("unexpected end of hex escape", i_ + 1);
          }
          i_ += 2;
          char32_t lo = hex4();
          if (lo < 0xDC00 || lo > 0xDFFF) fail("lone leading surrogate in hex escape", i_);
          // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        }
        append_utf8(out, cp);
        break;
      }
      default: fail("invalid escape", i_);
    }
  }
}

void JsonCursor::skip_scalar() {
  char c = peek();
  if (c == '"') read_string();
  else if (c == 'n') literal("null");
  else if (c == 't') literal("true");
  else if (c == 'f') literal("false");
  else if (c == '-' || (c >= '0' && c <= '9')) read_number();
  else fail("expected value", i_ + 1);
}

// Keeps the open brackets in a vector instead of recursing, so nesting does not use up the call
// stack. The outer loop reads one value, the inner one closes what ends after it. In `[1,[2]]` the
// stack grows to two, and the two closing brackets empty it, which ends the skip.
void JsonCursor::skip_value() {
  std::vector<char> open;
  for (;;) {
    skip_ws();
    if (eof()) fail("EOF while parsing a value", i_);
    char c = peek();
    if (c == '[' || c == '{') {
      ++i_;
      skip_ws();
      char close = c == '[' ? ']' : '}';
      if (eof()) fail(c == '[' ? "EOF while parsing a list" : "EOF while parsing an object", i_);
      // An empty container is never pushed; it counts as a finished value, like a scalar.
      if (peek() != close) {
        open.push_back(c);
        // The key is taken here and after each comma, so the outer loop starts at a value in
        // objects and arrays alike.
        if (c == '{') key_and_colon();
        continue;
      }
      ++i_;
    } else {
      skip_scalar();
    }
    // After a value: close what ends here, or move on to the next element.
    for (;;) {
      if (open.empty()) return;
      char top = open.back();
      char close = top == '[' ? ']' : '}';
      const char* eof_text = top == '[' ? "EOF while parsing a list" : "EOF while parsing an object";
      skip_ws();
      if (eof()) fail(eof_text, i_);
      if (peek() == close) {
        ++i_;
        open.pop_back();
        continue;
      }
      if (peek() != ',') fail(top == '[' ? "expected `,` or `]`" : "expected `,` or `}`", i_ + 1);
      ++i_;
      skip_ws();
      if (eof()) fail(eof_text, i_);
      // Caught here because the next pass would report the bracket as a missing value or key
      // instead.
      if (peek() == close) fail("trailing comma", i_ + 1);
      if (top == '{') key_and_colon();
      break;
    }
  }
}

// Drops the key, so repeated keys inside a skipped object go unnoticed.
void JsonCursor::key_and_colon() {
  read_key();
  skip_ws();
  if (eof()) fail("EOF while parsing an object", i_);
  if (peek() != ':') fail("expected `:`", i_ + 1);
  ++i_;
}

// Leaves the colon to the caller: read_object compares the key with the known fields before
// looking for it.
std::string JsonCursor::read_key() {
  skip_ws();
  if (eof()) fail("EOF while parsing an object", i_);
  if (peek() != '"') fail("key must be a string", i_ + 1);
  return read_string();
}

}  // namespace velk

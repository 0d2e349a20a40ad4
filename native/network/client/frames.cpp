/*
 * Turns requests into JSON text, reads replies back into checked structures, and converts server
 * addresses between their WebSocket and HTTP forms. A reply passes a depth check, a SAX pass for
 * repeated members and only then the tree build, after which its members are checked and moved
 * out. The id alone can be read by a separate SAX pass that builds no tree. The address functions
 * share one constant scheme table, and whatever `normalize_ws_url` returns has a scheme that
 * `http_base_from_ws_url` accepts. No state is kept between calls.
 */
#include "network/client/frames.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "framework/json_depth.hpp"
#include "network/client/sax_scalars.hpp"

namespace velk {
namespace {

struct RepeatedKey {};

bool is_one_of(const std::string& key, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), key) != names.end();
}

// Refuses a listed member that occurs twice in a reply or its error, reading without building:
// the library's filtering parser walks every sibling at each object's end, which a wide frame
// turns into minutes.
struct RepeatCheck : SaxScalars<RepeatCheck> {
  // Counts the containers open around the current event, so keys of the top-level object arrive at
  // depth 1.
  std::size_t depth = 0;
  bool in_error = false;      // inside the top-level "error" object
  bool error_next = false;    // the top-level member whose value comes next is "error"
  std::vector<std::string> top, error;
  bool repeated = false;

  // Any value uses up the pending "error" mark. Returning true keeps the parser going, while false
  // stops it.
  bool scalar() { return error_next = false, true; }
  bool string(std::string&) { return scalar(); }
  bool start_object(std::size_t) {
    // For {"error":{"code":1}} the outer brace gives depth 1, the key sets `error_next`, and the
    // inner brace gives depth 2. The test must come before `scalar()` clears the mark.
    if (++depth == 2 && error_next) in_error = true;
    return scalar();
  }
  bool start_array(std::size_t) { return ++depth, scalar(); }
  bool end_object() {
    // Compares the depth before the decrement, so only the closing of a depth 2 object leaves the
    // error.
    if (depth-- == 2) in_error = false;
    return true;
  }
  bool end_array() { return --depth, true; }
  bool key(std::string& k) {
    auto seen = [&](std::vector<std::string>& names) {
      if (std::find(names.begin(), names.end(), k) != names.end()) return repeated = true;
      names.push_back(k);
      return false;
    };
    if (depth == 1) {
      error_next = k == "error";
      if (is_one_of(k, {"id", "status", "result", "error"}) && seen(top)) return false;
    } else if (depth == 2 && in_error && is_one_of(k, {"code", "message", "data"}) && seen(error)) {
      return false;
    }
    return true;
  }
};

Json parse_refusing_repeats(std::string_view text) {
  RepeatCheck check;
  // `sax_parse` returns false for bad syntax as well as for a repeat, and the flag tells them
  // apart. Bad syntax goes on to `Json::parse`, whose exception carries the message.
  if (!Json::sax_parse(text, &check) && check.repeated) throw RepeatedKey{};
  return Json::parse(text);
}

// Reads a frame's top-level "id" as the JSON library meets it, keeping nothing else, so that a
// frame too deep to build can still be matched to its request.
struct IdReader : SaxScalars<IdReader> {
  std::size_t depth = 0;
  bool at_id = false;  // the value that comes next is the top-level "id"
  bool seen_id = false;
  std::optional<std::string> id;

  // Also called when a container opens, so in {"id":{"x":"a"}} the mark is gone before "a" arrives
  // and no id is taken.
  bool scalar() { return at_id = false, true; }
  bool string(std::string& s) {
    if (at_id) id = std::move(s);
    return scalar();
  }
  bool start_object(std::size_t) { return ++depth, scalar(); }
  // An array at depth 0 returns false and ends the parse; nested arrays are counted and walked.
  bool start_array(std::size_t) { return depth++ > 0 && scalar(); }  // a frame is an object
  bool end_object() { return --depth, true; }
  bool end_array() { return --depth, true; }
  bool key(std::string& k) {
    if (depth != 1) return true;
    at_id = k == "id";
    if (at_id && std::exchange(seen_id, true)) return false;  // a repeated id names no request
    return true;
  }
};

// Gives nothing unless "code" is an integer within 32 bits and "message" is a string; "data" may
// be absent or of any type.
std::optional<WsError> read_error(const Json& e) {
  if (!e.is_object()) return std::nullopt;
  auto code = e.find("code");
  auto message = e.find("message");
  if (code == e.end() || message == e.end() || !message->is_string()) return std::nullopt;
  std::int64_t c = 0;
  // Unsigned values must be tested first, since `is_number_integer` is true for them too. Read as
  // signed, 18446744073709551615 would become -1 and pass the range check.
  if (code->is_number_unsigned()) {
    if (code->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    c = std::int64_t(code->get<std::uint64_t>());
  } else if (code->is_number_integer()) {
    c = code->get<std::int64_t>();
    if (c < std::numeric_limits<std::int32_t>::min() || c > std::numeric_limits<std::int32_t>::max())
      return std::nullopt;
  } else {
    return std::nullopt;
  }
  WsError out{.code = std::int32_t(c), .message = message->get<std::string>(), .data = std::nullopt};
  if (auto d = e.find("data"); d != e.end()) out.data = *d;
  return out;
}

// Only `s` is lowered, so `prefix` must already be lower case.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

struct Scheme {
  std::string_view typed;  // as recognised, lower case
  std::string_view ws;     // its WebSocket form
  std::string_view http;   // its HTTP form
};
// No `typed` entry is a prefix of another, so the order of the rows does not affect the match.
constexpr std::array<Scheme, 4> kSchemes{{
    {"wss://", "wss://", "https://"},
    {"ws://", "ws://", "http://"},
    {"https://", "wss://", "https://"},
    {"http://", "ws://", "http://"},
}};

const Scheme* scheme_of(std::string_view url) {
  for (const auto& s : kSchemes)
    if (starts_with_nocase(url, s.typed)) return &s;
  return nullptr;
}

}  // namespace

WsError default_ws_error() { return WsError{.code = -32603, .message = "Unknown error", .data = std::nullopt}; }

// The ordered type keeps insertion order in the output. `dump` throws on text that is not valid
// UTF-8, which comes back as a failed result.
Result<std::string> write_request(const WsRequest& r) {
  try {
    nlohmann::ordered_json j;
    j["id"] = r.id;
    j["command"] = r.command;
    j["params"] = r.params;
    return j.dump();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

Result<WsResponse> read_response(std::string_view text) {
  if (fw::json_too_deep_at(text)) return fail(fw::json_too_deep_text());
  Json j;
  try {
    j = parse_refusing_repeats(text);
  } catch (const RepeatedKey&) {
    return fail("repeated member");
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (!j.is_object()) return fail("not an object");
  auto id = j.find("id");
  auto status = j.find("status");
  if (id == j.end() || !id->is_string()) return fail("no text id");
  if (status == j.end() || !status->is_string()) return fail("no text status");
  WsResponse r{.id = id->get<std::string>(), .status = status->get<std::string>(), .result = std::nullopt, .error = std::nullopt};
  // Moving out of `j` is fine here because the tree is dropped on return.
  if (auto res = j.find("result"); res != j.end() && !res->is_null()) r.result = std::move(*res);
  if (auto err = j.find("error"); err != j.end() && !err->is_null()) {
    r.error = read_error(*err);
    if (!r.error) return fail("malformed error");
  }
  return r;
}

std::optional<std::string> frame_id(std::string_view text) {
  IdReader reader;
  // An id already read is discarded if the text after it turns out malformed.
  if (!Json::sax_parse(text, &reader)) return std::nullopt;
  return reader.id;
}

std::string new_request_id() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), int(b.size())) != 1) throw std::runtime_error("random source failed");
  // Sets the version and variant bits: 0xff becomes 0x4f here and 0xbf in byte 8.
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += fmt::format("{:02x}", b[i]);
  }
  return out;
}

std::string normalize_ws_url(std::string_view url) {
  std::string_view u = trim(url);
  std::string out;
  if (const Scheme* s = scheme_of(u)) {
    out = std::string(s->ws);
    out += u.substr(s->typed.size());
  } else {
    out = "ws://";
    out += u;
  }
  if (out.ends_with("/ws")) return out;
  out += out.ends_with('/') ? "ws" : "/ws";
  return out;
}

std::string http_base_from_ws_url(std::string_view address) {
  std::string_view a = trim(address);
  const Scheme* s = scheme_of(a);
  if (!s || s->typed != s->ws) return std::string(a);  // only ws:// and wss:// have an HTTP base
  std::string_view rest = a.substr(s->typed.size());
  auto slash = rest.find('/');
  std::string out = std::string(s->http);
  out += rest.substr(0, slash);
  if (slash == std::string_view::npos) return out;
  // Drop every path segment that is exactly "ws"; the host is never touched.
  std::string_view path = rest.substr(slash + 1);
  while (true) {
    auto next = path.find('/');
    std::string_view seg = path.substr(0, next);
    if (seg != "ws") {
      out += '/';
      out += seg;
    }
    if (next == std::string_view::npos) break;
    path.remove_prefix(next + 1);
  }
  return out;
}

// Walks the whole tree in place, changing string values but not object keys. Only strings that
// begin with the prefix are touched.
void rewrite_attachment_urls(Json& value, std::string_view base) {
  if (value.is_string()) {
    auto& s = value.get_ref<std::string&>();
    if (s.starts_with("/attachments/")) s.insert(0, base);
  } else if (value.is_array() || value.is_object()) {
    for (auto& v : value) rewrite_attachment_urls(v, base);
  }
}

bool has_ws_scheme(std::string_view url) { return scheme_of(trim(url)) != nullptr; }

// Works byte by byte, so "é" in UTF-8 becomes "%C3%A9". A "%" becomes "%25", so the path must not
// be encoded beforehand.
std::string encode_path_segments(std::string_view path) {
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') out += char(c);
    else out += fmt::format("%{:02X}", c);
  }
  return out;
}

}  // namespace velk

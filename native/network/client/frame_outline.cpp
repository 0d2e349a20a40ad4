#include "network/client/frame_outline.hpp"

#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "network/client/sax_scalars.hpp"

namespace velk {
namespace {

using Json = nlohmann::json;

// Counts values and keeps only the top-level members that tell a reply from a push.
struct OutlineReader : SaxScalars<OutlineReader> {
  std::size_t max_elements;
  FrameOutline& out;
  std::size_t elements = 0;
  std::size_t depth = 0;
  std::size_t members = 0;  // top-level members met so far
  std::optional<std::size_t> data_member;
  bool ids = false;
  enum class Next { Other, Id, Event } next = Next::Other;  // the top-level member whose value comes next

  bool value() {
    if (++elements > max_elements) return out.too_many = true, false;
    return true;
  }
  bool scalar() {
    if (next == Next::Event) out.event.reset();
    next = Next::Other;
    return value();
  }
  bool string(std::string& s) {
    const Next was = std::exchange(next, Next::Other);
    if (was == Next::Id) out.id = std::move(s);
    if (was == Next::Event) out.event = std::move(s);
    return value();
  }
  bool start_object(std::size_t) {
    if (depth++ == 0) out.object = true;
    return scalar();
  }
  bool start_array(std::size_t) {
    ++depth;
    return scalar();
  }
  bool end_object() { return --depth, true; }
  bool end_array() { return --depth, true; }
  bool key(std::string& k) {
    if (depth != 1) return true;
    const std::size_t index = members++;
    if (k == "id") {
      // A repeated id names no request.
      if (std::exchange(ids, true)) out.id.reset(), next = Next::Other;
      else next = Next::Id;
    } else if (k == "event") {
      next = Next::Event;
    } else {
      next = Next::Other;
      if (k == "data") data_member = index;
    }
    return true;
  }
};

void skip_blanks(std::string_view t, std::size_t& i) {
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
}

void skip_string(std::string_view t, std::size_t& i) {
  for (++i; i < t.size() && t[i] != '"'; ++i)
    if (t[i] == '\\') ++i;
  ++i;
}

// Past one value of text already known to be JSON.
void skip_value(std::string_view t, std::size_t& i) {
  if (t[i] == '"') return skip_string(t, i);
  if (t[i] == '{' || t[i] == '[') {
    std::size_t open = 0;
    do {
      if (t[i] == '"') {
        skip_string(t, i);
        continue;
      }
      if (t[i] == '{' || t[i] == '[') ++open;
      else if (t[i] == '}' || t[i] == ']') --open;
      ++i;
    } while (open > 0);
    return;
  }
  while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && t[i] != ' ' && t[i] != '\t' &&
         t[i] != '\n' && t[i] != '\r')
    ++i;
}

// The text of the value of the `index`th member of a JSON object's text.
std::string_view member_value(std::string_view t, std::size_t index) {
  std::size_t i = t.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a byte order mark the reader allows
  skip_blanks(t, i);
  ++i;  // "{"
  for (std::size_t m = 0;; ++m) {
    skip_blanks(t, i);
    skip_string(t, i);  // the name
    skip_blanks(t, i);
    ++i;  // ":"
    skip_blanks(t, i);
    const std::size_t from = i;
    skip_value(t, i);
    if (m == index) return t.substr(from, i - from);
    skip_blanks(t, i);
    ++i;  // ","
  }
}

}  // namespace

FrameOutline outline_frame(std::string_view text, std::size_t max_elements) {
  FrameOutline out;
  OutlineReader reader{.max_elements = max_elements, .out = out};
  out.json = Json::sax_parse(text, &reader);
  if (!out.json) {
    const bool too_many = out.too_many;
    out = FrameOutline{};
    out.too_many = too_many;
    return out;
  }
  if (reader.data_member) out.data = member_value(text, *reader.data_member);
  return out;
}

std::string too_many_elements_text() { return fmt::format("has more than {} elements", kMaxFrameElements); }

}  // namespace velk

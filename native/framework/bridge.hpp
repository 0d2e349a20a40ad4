#pragma once
// The bridge's wire format, shared by every back end: the page sends {"cmd","args","doc"} as
// JSON text (doc: the token the page names itself with; a message with only doc announces a new
// page); the answer goes back as {"ok":value}, {"err":text} or {"bytes":url}.
#include <string>
#include <string_view>

#include "framework/app.hpp"

namespace velk::fw {

struct BridgeCall {
  std::string cmd;  // empty: the page only announces itself
  Json args;
  std::string document;
};

Result<BridgeCall> parse_bridge_message(std::string_view text);
// bytes_url is where a byte answer can be fetched once.
std::string encode_answer(const Answer& a, std::string_view bytes_url = {});

// Origin of our own pages.
inline constexpr std::string_view kScheme = "velk";
inline constexpr std::string_view kOrigin = "velk://localhost";
bool is_own_origin(std::string_view uri);

// "file:///a%20b" -> "/a b"; empty for anything that is not a local file.
std::string local_path_from_uri(std::string_view uri);

}  // namespace velk::fw

#pragma once
// The frames of the server WebSocket and the native client's address rules.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/result.hpp"

namespace velk {

using Json = nlohmann::json;

struct WsRequest {
  std::string id;
  std::string command;
  Json params = Json::object();
};

struct WsError {
  std::int32_t code = 0;
  std::string message;
  std::optional<Json> data;
};

struct WsResponse {
  std::string id;
  std::string status;
  std::optional<Json> result;  // null counts as absent
  std::optional<WsError> error;
};

// The error taken for a failure reply without an error object.
WsError default_ws_error();

// Compact JSON with the keys id, command, params in that order.
Result<std::string> write_request(const WsRequest& r);
// Strict reader: required members, exact types, no repeated listed key.
Result<WsResponse> read_response(std::string_view text);
// The top-level text "id" of a JSON object, read without building it (it may nest too deeply);
// nothing when the text is no such object or names "id" twice.
std::optional<std::string> frame_id(std::string_view text);

// A new random version-4 UUID, lower case, 36 characters.
std::string new_request_id();

std::string normalize_ws_url(std::string_view url);
std::string http_base_from_ws_url(std::string_view address);
void rewrite_attachment_urls(Json& value, std::string_view base);

// Whether the address names a scheme the rules above turn into ws:// or wss://.
bool has_ws_scheme(std::string_view url);
// Each path segment percent-encoded; "/" separates segments.
std::string encode_path_segments(std::string_view path);

}  // namespace velk

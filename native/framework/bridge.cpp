/*
 * Translates between the page's JSON text and the native call and answer types, and recognises our
 * own addresses. Parsing reports bad input as an error result instead of throwing, and encoding
 * swaps a malformed ready-made text for an error answer, so the page receives JSON it can parse.
 */
#include "framework/bridge.hpp"

#include "framework/json_depth.hpp"
#include "framework/store.hpp"

namespace velk::fw {

Result<BridgeCall> parse_bridge_message(std::string_view text) {
  // Checked on the raw text, before the parser builds a tree from it.
  if (json_too_deep_at(text)) return fail("malformed bridge message: " + json_too_deep_text());
  Json msg = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (msg.is_discarded() || !msg.is_object()) return fail("malformed bridge message");
  std::string document;
  if (auto doc = msg.find("doc"); doc != msg.end()) {
    if (!doc->is_string()) return fail("malformed bridge message: doc is not text");
    document = doc->get<std::string>();
  }
  auto cmd = msg.find("cmd");
  // {"doc":"a1"} alone is an announcement and gives an empty cmd; an explicit "cmd":"" is refused
  // below, so the two cannot be confused.
  if (cmd == msg.end() && !document.empty()) return BridgeCall{"", Json::object(), document};
  if (cmd == msg.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty())
    return fail("malformed bridge message: no command name");
  BridgeCall call{cmd->get<std::string>(), Json::object(), document};
  // Missing or null args leave the empty object set above.
  if (auto args = msg.find("args"); args != msg.end() && !args->is_null()) call.args = *args;
  return call;
}

std::string encode_answer(const Answer& a, std::string_view bytes_url) {
  if (a.kind == Answer::Kind::Text) {
    // Checked so a malformed text can never break the page's reading of the answer.
    if (Json::accept(a.text)) return "{\"ok\":" + a.text + "}";
    return encode_answer(Answer::fail("malformed command answer"));
  }
  Json out = Json::object();
  switch (a.kind) {
    case Answer::Kind::Value: out["ok"] = a.value; break;
    case Answer::Kind::Bytes: out["bytes"] = std::string(bytes_url); break;
    case Answer::Kind::Error: out["err"] = a.error; break;
    case Answer::Kind::Text: break;
  }
  // Answers built from outside text may hold invalid UTF-8; replace rather than fail.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool is_own_origin(std::string_view uri) {
  std::string prefix = std::string(kOrigin) + "/";
  return uri == kOrigin || uri.substr(0, prefix.size()) == prefix;
}

std::string local_path_from_uri(std::string_view uri) {
  constexpr std::string_view file = "file://";
  if (uri.substr(0, file.size()) != file) return {};
  std::string_view rest = uri.substr(file.size());
  if (rest.substr(0, 9) == "localhost") rest.remove_prefix(9);
  if (rest.empty() || rest.front() != '/') return {};
  auto q = rest.find_first_of("?#");
  return percent_decode(rest.substr(0, q));
}

}  // namespace velk::fw

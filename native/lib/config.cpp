/*
 * Writes the configuration record as JSON in three shapes, indented text, compact text and a JSON
 * value, and supplies the record used by default. Both text forms come from one writer that
 * differs only in white space, so they hold the same keys in the same order. Each field is written
 * even when empty, as null, so a reader sees the full set of keys.
 */
#include "lib/config.hpp"

#include <fmt/format.h>

#include "lib/env.hpp"

namespace velk {
namespace {

void put_string(std::string& out, std::string_view s) {
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) out += fmt::format("\\u{:04x}", c);
        else out += char(c);
    }
  }
  out += '"';
}

void put_value(std::string& out, const std::optional<std::string>& v) {
  if (v) put_string(out, *v);
  else out += "null";
}
void put_value(std::string& out, const std::optional<bool>& v) { out += !v ? "null" : *v ? "true" : "false"; }

std::string write_form(const AppConfig& c, bool pretty) {
  std::string out = pretty ? "{\n" : "{";
  auto key = [&](std::string_view k) {
    if (pretty) out += "  ";
    put_string(out, k);
    out += pretty ? ": " : ":";
  };
  auto sep = [&] { out += pretty ? ",\n" : ","; };
  // Keys are taken by index, so these lines must stay in step with the order of kAppConfigFields.
  // The last field has no separator, as JSON allows no trailing comma.
  key(kAppConfigFields[0]), put_value(out, c.server_url), sep();
  key(kAppConfigFields[1]), put_value(out, c.db_path), sep();
  key(kAppConfigFields[2]), put_value(out, c.attachments_path), sep();
  key(kAppConfigFields[3]), put_value(out, c.logs_dir), sep();
  key(kAppConfigFields[4]), put_value(out, c.silent_update);
  out += pretty ? "\n}" : "}";
  return out;
}

}  // namespace

Result<std::string> app_config_to_pretty_json(const AppConfig& c) { return write_form(c, true); }
std::string app_config_to_json(const AppConfig& c) { return write_form(c, false); }

nlohmann::ordered_json app_config_to_value(const AppConfig& c) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  auto put = [&](std::string_view k, const auto& v) {
    if (v) j[std::string(k)] = *v;
    else j[std::string(k)] = nullptr;
  };
  put(kAppConfigFields[0], c.server_url);
  put(kAppConfigFields[1], c.db_path);
  put(kAppConfigFields[2], c.attachments_path);
  put(kAppConfigFields[3], c.logs_dir);
  put(kAppConfigFields[4], c.silent_update);
  return j;
}

std::string default_server_url() {
  // A variable holding only white space counts as unset.
  if (auto v = env::text("VELK_SERVER_URL")) {
    auto t = env::trim_unicode_space(*v);
    if (!t.empty()) return std::string(t);
  }
  return std::string(env::trim_unicode_space(kBuiltinServerUrl));
}

AppConfig default_app_config() {
  AppConfig c;
  c.server_url = default_server_url();
  return c;
}

}  // namespace velk

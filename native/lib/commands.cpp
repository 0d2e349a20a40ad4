/*
 * Maps command names sent by the pages to functions, runs them, and holds the argument readers
 * together with the small commands for logging, restart, local address and port. A call enters
 * through dispatch_command, which finds the name in a constant table and hands the JSON arguments
 * and the responder to the function found. That function checks its arguments through the readers,
 * rejects with their error text on the first failure, and otherwise resolves with its answer. The
 * table is fixed at compile time and is the sole place where a name is tied to its function.
 */
#include "lib/commands.hpp"

#include <ifaddrs.h>
#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "lib/log.hpp"

namespace velk {
namespace {

// The size is part of the type, so it must be raised with each added row. A size larger than the
// rows would compile and leave entries with an empty name and a null function, which an empty
// command name would then match.
constexpr std::array<CommandEntry, 13> kTable{{
    {"log_message", cmd_log_message},
    {"restart_app", cmd_restart_app},
    {"get_local_ip", cmd_get_local_ip},
    {"get_server_port", cmd_get_server_port},
    {"get_file_url", cmd_get_file_url},
    {"read_file_bytes", cmd_read_file_bytes},
    {"download_update", cmd_download_update},
    {"get_updater_info", cmd_get_updater_info},
    {"launch_installer", cmd_launch_installer},
    {"get_app_config", cmd_get_app_config},
    {"save_app_config", cmd_save_app_config},
    {"set_server_url", cmd_set_server_url},
    {"get_server_connection_status", cmd_get_server_connection_status},
}};

Error invalid(std::string_view command, std::string_view key, std::string_view detail) {
  return fail(fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail));
}

Error missing(std::string_view command, std::string_view key) {
  return invalid(command, key, fmt::format("command {} missing required key {}", command, key));
}

// The reader's own description of a mismatch, e.g. "invalid type: integer `3`, expected a string".
std::string mismatch(const Json& v, std::string_view expected) {
  // Scalars are quoted with their value, containers are named by kind alone. A string keeps the
  // JSON quotes and escapes that dump adds, so "7" read as a boolean gives: invalid type: string
  // "7", expected a boolean.
  std::string kind;
  switch (v.type()) {
    case Json::value_t::null: return fmt::format("invalid type: null, expected {}", expected);
    case Json::value_t::boolean: kind = fmt::format("boolean `{}`", v.get<bool>()); break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: kind = fmt::format("integer `{}`", v.dump()); break;
    case Json::value_t::number_float: kind = fmt::format("floating point `{}`", v.dump()); break;
    case Json::value_t::string: kind = fmt::format("string {}", v.dump()); break;
    case Json::value_t::array: kind = "sequence"; break;
    case Json::value_t::object: kind = "map"; break;
    default: kind = "value"; break;
  }
  return fmt::format("invalid type: {}, expected {}", kind, expected);
}

// Returns a pointer into `args`, not a copy, so it must not outlive them. Null stands for both an
// absent key and arguments that are not an object.
const Json* member(const Json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

}  // namespace

std::span<const CommandEntry> command_table() { return kTable; }

bool dispatch_command(const ApplicationHandle& app, const std::string& name, const Json& args,
                      Responder reply) {
  auto it = std::find_if(kTable.begin(), kTable.end(),
                         [&](const CommandEntry& e) { return e.name == name; });
  // False is returned without touching `reply`, so answering an unknown name is left to the
  // caller.
  if (it == kTable.end()) return false;
  try {
    // The catch covers only what is thrown while this call runs. Work that a command starts and
    // leaves running has to report its own failures through its copy of the responder.
    it->run(app, args, reply);
  } catch (const std::exception& e) {
    // A command never crashes the process on bad input.
    reply.reject(e.what());
  }
  // True means that the name was known, not that the command succeeded: a rejected call returns
  // true as well.
  return true;
}

Result<std::string> arg_text(const Json& args, std::string_view command, std::string_view key) {
  const Json* v = member(args, key);
  if (!v) return missing(command, key);
  if (!v->is_string()) return invalid(command, key, mismatch(*v, "a string"));
  return v->get<std::string>();
}

Result<std::optional<std::string>> arg_opt_text(const Json& args, std::string_view command,
                                                std::string_view key) {
  const Json* v = member(args, key);
  // Null is tested before the type, so a page may send null for a value it does not have; any
  // other non-string is an error.
  if (!v || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string()) return invalid(command, key, mismatch(*v, "a string"));
  return std::optional<std::string>{v->get<std::string>()};
}

Result<std::optional<bool>> arg_opt_bool(const Json& args, std::string_view command, std::string_view key) {
  const Json* v = member(args, key);
  if (!v || v->is_null()) return std::optional<bool>{};
  if (!v->is_boolean()) return invalid(command, key, mismatch(*v, "a boolean"));
  return std::optional<bool>{v->get<bool>()};
}

Result<std::uint64_t> arg_u64(const Json& args, std::string_view command, std::string_view key) {
  const Json* v = member(args, key);
  if (!v) return missing(command, key);
  // Must come before the is_number_integer test, which also accepts unsigned values. What remains
  // for that test is the signed form, such as -1, reported as an invalid value instead of an
  // invalid type.
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer())
    return invalid(command, key, fmt::format("invalid value: integer `{}`, expected u64", v->dump()));
  return invalid(command, key, mismatch(*v, "u64"));
}

void cmd_log_message(const ApplicationHandle&, const Json& args, const Responder& reply) {
  auto level = arg_text(args, "log_message", "level");
  if (!level) return reply.reject(level.error());
  auto message = arg_text(args, "log_message", "message");
  if (!message) return reply.reject(message.error());
  using log::Level;
  // The comparison is exact, so "ERROR", "info" or an unknown word is logged at Info and is not
  // refused.
  Level l = *level == "error" ? Level::Error
            : *level == "warn" ? Level::Warn
            : *level == "debug" ? Level::Debug
                                : Level::Info;
  // Page text is outside text: escaped so it cannot break or forge log lines.
  VELK_LOG(l, log::kLib, log::escape_controls(*message));
  reply.resolve(nullptr);
}

// The arguments and the responder are ignored, so no answer is sent from here.
void cmd_restart_app(const ApplicationHandle& app, const Json&, const Responder&) { app.restart(); }

std::vector<std::string> default_route_interfaces(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string iface, dest;
    if (!(fields >> iface >> dest)) continue;
    if (dest == "00000000" && std::find(out.begin(), out.end(), iface) == out.end()) out.push_back(iface);
  }
  return out;
}

void cmd_get_local_ip(const ApplicationHandle&, const Json&, const Responder& reply) {
  // A file that cannot be opened leaves the text empty, which yields no interfaces and so the
  // answer "localhost".
  std::ifstream f("/proc/net/route");
  std::stringstream ss;
  ss << f.rdbuf();
  auto ifaces = default_route_interfaces(ss.str());
  std::string answer = "localhost";
  ifaddrs* list = nullptr;
  // The address list is requested only when there is a default route to match, and freed inside
  // this block because it exists only after a successful call.
  if (!ifaces.empty() && getifaddrs(&list) == 0) {
    // The walk follows the system's address list, not the route table: the first IPv4 address on
    // any default-route interface wins.
    for (ifaddrs* a = list; a; a = a->ifa_next) {
      // An interface without an address has a null ifa_addr, so that test must come before the
      // family is read.
      if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name) continue;
      if (std::find(ifaces.begin(), ifaces.end(), a->ifa_name) == ifaces.end()) continue;
      char buf[INET_ADDRSTRLEN];
      auto* sin = reinterpret_cast<sockaddr_in*>(a->ifa_addr);
      if (inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf)) {
        answer = buf;
        break;
      }
    }
    freeifaddrs(list);
  }
  reply.resolve(answer);
}

void cmd_get_server_port(const ApplicationHandle&, const Json&, const Responder& reply) {
  const char* port = std::getenv("PORT");
  if (port) {
    // The text is serialised only to see whether it throws; on invalid UTF-8 the exception is
    // swallowed and control falls through to the default below. Nothing checks that the text is a
    // number, and the answer is a string in both cases.
    try {
      // Only valid text counts: the JSON writer refuses invalid UTF-8.
      (void)Json(std::string(port)).dump();
      return reply.resolve(std::string(port));
    } catch (const Json::exception&) {
    }
  }
  reply.resolve("2577");
}

}  // namespace velk

/*
 * Answers commands about the process and the machine, replying through the responder. The local
 * address takes two steps: the routing table names the interfaces that hold a default route, then
 * the system's interface list gives the first IPv4 address on one of them.
 */
#include "lib/system_commands.hpp"

#include <ifaddrs.h>
#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lib/log.hpp"

namespace velk {

void cmd_log_message(const ApplicationHandle&, const Json& args, const Responder& reply) {
  auto level = arg_text(args, "log_message", "level");
  if (!level) return reply.reject(level.error());
  auto message = arg_text(args, "log_message", "message");
  if (!message) return reply.reject(message.error());
  using log::Level;
  // The match is exact: "warn" gives Warn, while "WARN" or an unknown level is logged as Info
  // rather than rejected.
  Level l = *level == "error" ? Level::Error
            : *level == "warn" ? Level::Warn
            : *level == "debug" ? Level::Debug
                                : Level::Info;
  // Page text is outside text: escaped so it cannot break or forge log lines.
  VELK_LOG(l, log::kLib, log::escape_controls(*message));
  reply.resolve(nullptr);
}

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
  std::ifstream f("/proc/net/route");
  std::stringstream ss;
  // If the table cannot be opened the text stays empty, no interface is found and the answer stays
  // "localhost".
  ss << f.rdbuf();
  auto ifaces = default_route_interfaces(ss.str());
  std::string answer = "localhost";
  ifaddrs* list = nullptr;
  if (!ifaces.empty() && getifaddrs(&list) == 0) {
    for (ifaddrs* a = list; a; a = a->ifa_next) {
      // An interface may have no address at all, and the cast to sockaddr_in below holds only for
      // AF_INET.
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
    try {
      // Only valid text counts: the JSON writer refuses invalid UTF-8.
      (void)Json(std::string(port)).dump();
      return reply.resolve(std::string(port));
    } catch (const Json::exception&) {
    }
  }
  // Reached when PORT is unset or not valid UTF-8; an empty PORT is returned as it is.
  reply.resolve("2577");
}

}  // namespace velk

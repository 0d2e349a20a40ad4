#pragma once
// Finding a server's addresses within an attempt's deadline.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

#include "framework/result.hpp"
#include "lib/task_pool.hpp"

namespace velk {

using Endpoints = std::vector<boost::asio::ip::tcp::endpoint>;

// A blocking look-up of a host name, as the system's resolver does it: the addresses in its
// order, or its error text.
using NameLookup = std::function<Result<Endpoints>(const std::string& host, const std::string& port)>;
// Tests put in their own; an empty function restores the system's.
void set_name_lookup(NameLookup lookup);

// The endpoints of host and port by the deadline. An IP address is taken as it is, without a
// look-up; a name is looked up on a thread of its own, so a look-up that hangs holds back no other
// attempt and is abandoned at the deadline with the time-out error.
rt::Task<Result<Endpoints>> resolve_by(const std::string& host, const std::string& port,
                                       std::chrono::steady_clock::time_point deadline);

}  // namespace velk

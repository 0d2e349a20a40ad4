// Name look-ups bounded by the attempt's deadline. getaddrinfo cannot be interrupted, and Asio's
// resolver runs every look-up on one shared thread, so one slow name would delay every attempt.
#include "network/client/name_lookup.hpp"

#include <charconv>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>

namespace velk {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

std::mutex g_lookup_mutex;
NameLookup g_lookup;

Result<Endpoints> system_lookup(const std::string& host, const std::string& port) {
  asio::io_context io;
  tcp::resolver resolver(io);
  error_code ec;
  auto results = resolver.resolve(host, port, ec);  // getaddrinfo on this thread
  if (ec) return fail(ec.message());
  Endpoints out;
  for (const auto& r : results) out.push_back(r.endpoint());
  return out;
}

NameLookup current_lookup() {
  std::lock_guard l(g_lookup_mutex);
  return g_lookup ? g_lookup : NameLookup(system_lookup);
}

// Shared by the waiting attempt and the look-up's thread, which may outlive the attempt.
struct Pending {
  explicit Pending(asio::any_io_executor ex) : done(std::move(ex), 1) {}
  std::mutex m;
  std::optional<Result<Endpoints>> result;
  // The first message decides: the look-up's answer (false), or the deadline (true).
  asio::experimental::concurrent_channel<void(error_code, bool)> done;
};

}  // namespace

void set_name_lookup(NameLookup lookup) {
  std::lock_guard l(g_lookup_mutex);
  g_lookup = std::move(lookup);
}

rt::Task<Result<Endpoints>> resolve_by(const std::string& host, const std::string& port,
                                       std::chrono::steady_clock::time_point deadline) {
  error_code not_ip;
  auto ip = asio::ip::make_address(host, not_ip);
  unsigned short number = 0;
  auto [end, bad] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (!not_ip && bad == std::errc{} && end == port.data() + port.size()) co_return Endpoints{tcp::endpoint(ip, number)};

  auto ex = co_await asio::this_coro::executor;
  auto pending = std::make_shared<Pending>(ex);
  try {
    std::thread([pending, lookup = current_lookup(), host, port] {
      auto r = lookup(host, port);
      {
        std::lock_guard l(pending->m);
        pending->result = std::move(r);
      }
      pending->done.try_send(error_code{}, false);
    }).detach();
  } catch (const std::system_error& e) {
    co_return fail(e.code().message());
  }
  asio::steady_timer timer(ex, deadline);
  timer.async_wait([pending](error_code ec) {
    if (!ec) pending->done.try_send(error_code{}, true);
  });
  auto [ec, expired] = co_await pending->done.async_receive(asio::as_tuple(asio::use_awaitable));
  timer.cancel();
  if (ec || expired) co_return fail(error_code(boost::beast::error::timeout).message());
  std::lock_guard l(pending->m);
  co_return std::move(*pending->result);
}

}  // namespace velk

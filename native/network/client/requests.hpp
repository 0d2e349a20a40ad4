#pragma once
// What a connection's callers and its two loops share: the queue of requests to the write loop,
// the reply slots the read loop fills, a request that waits for its reply, and the handling of
// one text message from the server. No Beast here.
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <boost/asio/as_tuple.hpp>

#include "framework/app.hpp"
#include "lib/task_pool.hpp"
#include "network/client/frames.hpp"
#include "network/client/server_client.hpp"

namespace velk {

using ReplySlot = boost::asio::experimental::concurrent_channel<void(boost::system::error_code, WsResponse)>;

struct RequestQueue {
  std::mutex m;
  std::deque<WsRequest> items;
  bool closed = false;
  boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> wake{rt::task_pool().get_executor(), 1};

  bool push(WsRequest r) {
    {
      std::lock_guard l(m);
      if (closed) return false;
      items.push_back(std::move(r));
    }
    wake.try_send(boost::system::error_code{});
    return true;
  }
  void close() {
    {
      std::lock_guard l(m);
      closed = true;
    }
    wake.try_send(boost::system::error_code{});
  }
  rt::Task<std::optional<WsRequest>> pop() {
    for (;;) {
      {
        std::lock_guard l(m);
        if (!items.empty()) {
          WsRequest r = std::move(items.front());
          items.pop_front();
          co_return r;
        }
        if (closed) co_return std::nullopt;
      }
      co_await wake.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
    }
  }
};

struct PendingRequests {
  std::mutex m;
  std::unordered_map<std::string, std::shared_ptr<ReplySlot>> slots;
  bool ended = false;  // the read loop has ended: nothing can be answered any more

  bool add(const std::string& id, std::shared_ptr<ReplySlot> slot) {
    std::lock_guard l(m);
    if (ended) return false;
    slots.emplace(id, std::move(slot));
    return true;
  }
  bool waits(const std::string& id) {
    std::lock_guard l(m);
    return slots.contains(id);
  }
  std::shared_ptr<ReplySlot> take(const std::string& id) {
    std::lock_guard l(m);
    auto it = slots.find(id);
    if (it == slots.end()) return nullptr;
    auto s = std::move(it->second);
    slots.erase(it);
    return s;
  }
  void release_all() {
    std::unordered_map<std::string, std::shared_ptr<ReplySlot>> taken;
    {
      std::lock_guard l(m);
      ended = true;
      taken.swap(slots);
    }
    for (auto& [id, slot] : taken) slot->close();
  }
};

// Sends one request and waits for its reply, or for `timeout` when one is given.
rt::Task<Result<Json>> send_within(ServerClient& c, std::string command, Json params,
                                   std::optional<std::chrono::milliseconds> timeout);

// One text message from the server: the reply to a waiting request, or a push for the pages.
void handle_text(std::string_view text, PendingRequests& pending, const fw::ApplicationHandle& app);

}  // namespace velk

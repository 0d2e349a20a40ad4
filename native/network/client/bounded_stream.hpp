#pragma once
// The layer under a connection's WebSocket, whose closing handshake ends within the bound: a peer
// that keeps TCP open after the close frames is cut off then, and the close counts as done.
// Private to the connection code.
#include <memory>
#include <utility>

#include <boost/asio/compose.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "network/client/server_client.hpp"

namespace velk {

template <class Inner>
class BoundedClose {
 public:
  using executor_type = typename Inner::executor_type;
  template <class... Args>
  explicit BoundedClose(Args&&... args) : inner_(std::forward<Args>(args)...) {}
  Inner& next_layer() noexcept { return inner_; }
  const Inner& next_layer() const noexcept { return inner_; }
  executor_type get_executor() noexcept { return inner_.get_executor(); }
  template <class Buffers, class Token>
  auto async_read_some(const Buffers& b, Token&& t) {
    return inner_.async_read_some(b, std::forward<Token>(t));
  }
  template <class Buffers, class Token>
  auto async_write_some(const Buffers& b, Token&& t) {
    return inner_.async_write_some(b, std::forward<Token>(t));
  }

 private:
  Inner inner_;
};

template <class Inner>
struct BoundedTeardown {
  BoundedClose<Inner>& stream;
  boost::beast::role_type role;
  std::shared_ptr<boost::asio::steady_timer> timer;
  std::shared_ptr<bool> done = std::make_shared<bool>(false);
  std::shared_ptr<bool> cut = std::make_shared<bool>(false);
  bool started = false;

  template <class Self>
  void operator()(Self& self, boost::system::error_code ec = {}) {
    if (!started) {
      started = true;
      timer->expires_after(client_timeouts().close);
      // The timer and the teardown share the stream's strand: whichever comes second sees `done`.
      timer->async_wait([&s = stream, done = done, cut = cut](boost::system::error_code e) {
        if (e || *done) return;
        *cut = true;
        boost::beast::close_socket(boost::beast::get_lowest_layer(s));
      });
      using boost::beast::websocket::async_teardown;
      async_teardown(role, stream.next_layer(), std::move(self));
      return;
    }
    *done = true;
    timer->cancel();
    self.complete(*cut ? boost::system::error_code{} : ec);
  }
};

// Found by the WebSocket stream through argument-dependent lookup.
template <class Inner, class Handler>
auto async_teardown(boost::beast::role_type role, BoundedClose<Inner>& stream, Handler&& handler) {
  auto timer = std::make_shared<boost::asio::steady_timer>(stream.get_executor());
  return boost::asio::async_compose<Handler, void(boost::system::error_code)>(
      BoundedTeardown<Inner>{stream, role, std::move(timer)}, handler, stream);
}

}  // namespace velk

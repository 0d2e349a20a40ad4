#pragma once
// The layer under a connection's WebSocket, which bounds every wait on the peer once the socket
// is open: a frame the server has begun must keep arriving, a message it has begun must end in
// time or arrive at a minimum rate, each write must make progress, and the closing handshake
// must end. Past a bound the socket is cut, and the cause kept for the line
// that logs the loss; a peer that keeps TCP open after the close frames is cut off the same way.
// Private to the connection code.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/buffer.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <fmt/format.h>

#include "network/client/server_client.hpp"

namespace velk {

// Where one direction's bytes stand: in the upgrade, between frames, or inside one (its header
// or its payload); whether a message is unfinished and how much of its data has come; and the
// last close frame, with its payload. Only lengths and the close payload are read; the WebSocket stream above
// checks the rest.
class FrameScan {
 public:
  void feed(const unsigned char* p, std::size_t n) {
    while (n > 0) {
      if (at_ == At::Upgrade) {
        // The upgrade ends with an empty line; frames follow it.
        static constexpr char kEnd[] = "\r\n\r\n";
        const char c = char(*p++);
        --n;
        matched_ = c == kEnd[matched_] ? matched_ + 1 : (c == '\r' ? 1 : 0);
        if (matched_ == 4) at_ = At::Between;
      } else if (at_ == At::Payload) {
        const std::uint64_t take = std::min<std::uint64_t>(left_, n);
        for (std::uint64_t i = 0; close_ && i < take; ++i) {
          const std::size_t at = payload_.size();
          payload_.push_back(char(p[i] ^ (masked_ ? head_[need_ - 4 + at % 4] : 0)));
        }
        if (data_) message_bytes_ += take;
        left_ -= take;
        p += take;
        n -= std::size_t(take);
        if (left_ == 0) frame_ends();
      } else {
        if (at_ == At::Between) {
          at_ = At::Header;
          got_ = 0;
          need_ = 2;
        }
        head_[got_++] = *p++;
        --n;
        if (got_ == 2) {
          const unsigned len7 = head_[1] & 0x7f;
          need_ = 2 + (len7 == 126 ? 2 : len7 == 127 ? 8 : 0) + ((head_[1] & 0x80) ? 4 : 0);
        }
        if (got_ >= 2 && got_ == need_) frame_begins();
      }
    }
  }
  bool in_frame() const { return at_ == At::Header || at_ == At::Payload; }
  // Inside a frame, or between the fragments of one message: the peer owes the rest of it.
  bool owes() const { return in_frame() || in_message_; }
  // From the header of a message's first frame to the end of its last; control frames between
  // its fragments neither end it nor count as its data.
  bool message_open() const { return message_open_; }
  std::uint64_t messages_begun() const { return messages_begun_; }
  std::uint64_t message_bytes() const { return message_bytes_; }
  // The payload of the last whole close frame, unmasked: a status code, then the reason.
  const std::optional<std::string>& close_frame() const { return close_frame_; }

 private:
  void frame_begins() {
    const unsigned len7 = head_[1] & 0x7f;
    std::uint64_t len = len7;
    if (len7 >= 126) {
      len = 0;
      for (std::size_t i = 2; i < (len7 == 126 ? 4u : 10u); ++i) len = (len << 8) | head_[i];
    }
    const unsigned opcode = head_[0] & 0x0f;
    // Control frames may come between a message's fragments and leave it unfinished.
    data_ = opcode < 0x8;
    if (data_) {
      if (!message_open_) {
        message_open_ = true;
        ++messages_begun_;
        message_bytes_ = 0;
      }
      in_message_ = (head_[0] & 0x80) == 0;
    }
    masked_ = (head_[1] & 0x80) != 0;
    // A control frame's payload is at most 125 bytes; a longer "close" is kept no further.
    close_ = opcode == 0x8 && len <= 125;
    payload_.clear();
    left_ = len;
    at_ = At::Payload;
    if (len == 0) frame_ends();
  }
  void frame_ends() {
    at_ = At::Between;
    if (data_ && !in_message_) message_open_ = false;
    if (close_) close_frame_ = payload_;
    close_ = false;
  }

  enum class At { Upgrade, Between, Header, Payload };
  At at_ = At::Upgrade;
  int matched_ = 0;
  unsigned char head_[14] = {};
  std::size_t got_ = 0, need_ = 2;
  std::uint64_t left_ = 0;
  std::uint64_t messages_begun_ = 0, message_bytes_ = 0;
  bool in_message_ = false, message_open_ = false, data_ = false, masked_ = false, close_ = false;
  std::string payload_;
  std::optional<std::string> close_frame_;
};

// The bounds of one open socket. Used on the stream's strand only; its timers' handlers keep it.
class StallWatch : public std::enable_shared_from_this<StallWatch> {
 public:
  template <class Executor>
  explicit StallWatch(const Executor& ex) : frame_timer_(ex), write_timer_(ex) {}

  // From the end of the upgrade on: `cut_socket` ends the socket at a bound.
  void start(std::function<void()> cut_socket) {
    const auto t = client_timeouts();
    frame_bound_ = t.frame;
    write_bound_ = t.write;
    message_rate_ = std::max<std::uint64_t>(1, t.message_rate);
    cut_socket_ = std::move(cut_socket);
    on_ = true;
    if (scan_.owes()) arm_frame();
  }
  void stop() {
    on_ = false;
    cut_socket_ = nullptr;
    frame_timer_.cancel();
    write_timer_.cancel();
  }
  const std::optional<std::string>& cause() const { return cause_; }
  // The payloads of the last close frames the server sent and this side sent.
  const std::optional<std::string>& close_received() const { return scan_.close_frame(); }
  const std::optional<std::string>& close_sent() const { return sent_.close_frame(); }
  // The server's close frame came whole before this side had sent one.
  bool server_closed_first() const { return server_closed_first_; }

  // A read is asked of the socket: a frame or message begun is waited for from here.
  void reading() {
    reading_ = true;
    progress_ = std::chrono::steady_clock::now();
    if (on_ && scan_.owes()) arm_frame();
  }
  template <class Buffers>
  void arrived(const Buffers& buffers, std::size_t n) {
    reading_ = false;
    progress_ = std::chrono::steady_clock::now();
    const auto begun = scan_.messages_begun();
    feed(scan_, buffers, n);
    if (scan_.messages_begun() != begun) message_start_ = progress_;
    if (scan_.close_frame() && !sent_.close_frame()) server_closed_first_ = true;
  }
  void writing() {
    if (!on_) return;
    const std::uint64_t write = ++writes_;
    write_timer_.expires_after(write_bound_);
    write_timer_.async_wait([self = shared_from_this(), write](boost::system::error_code ec) {
      // Not for a write that ended as the bound ran out.
      if (!ec && write == self->writes_ && self->write_pending_)
        self->cut(fmt::format("the server took none of our data for {} ms", self->write_bound_.count()));
    });
    write_pending_ = true;
  }
  template <class Buffers>
  void written(const Buffers& buffers, std::size_t n) {
    feed(sent_, buffers, n);
    write_pending_ = false;
    write_timer_.cancel();
  }

 private:
  // The first `n` bytes of `buffers`.
  template <class Buffers>
  static void feed(FrameScan& scan, const Buffers& buffers, std::size_t n) {
    for (auto it = boost::asio::buffer_sequence_begin(buffers); n > 0 && it != boost::asio::buffer_sequence_end(buffers);
         ++it) {
      boost::asio::const_buffer b(*it);
      const std::size_t k = std::min(n, b.size());
      scan.feed(static_cast<const unsigned char*>(b.data()), k);
      n -= k;
    }
  }
  // A message has the frame bound as a whole, and longer only as its data keeps the minimum rate.
  std::chrono::steady_clock::time_point message_due() const {
    const auto earned = std::chrono::microseconds(scan_.message_bytes() * 1'000'000 / message_rate_);
    return message_start_ + frame_bound_ + earned;
  }
  std::chrono::steady_clock::time_point next_due() const {
    const auto stall = progress_ + frame_bound_;
    return scan_.message_open() ? std::min(stall, message_due()) : stall;
  }
  void arm_frame() {
    if (frame_waiting_) return;
    frame_waiting_ = true;
    frame_timer_.expires_at(next_due());
    frame_timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) { self->frame_due(ec); });
  }
  void frame_due(boost::system::error_code ec) {
    frame_waiting_ = false;
    // Only while the socket is asked for bytes: a reader busy with the last message stalls nothing.
    if (ec || !on_ || !reading_ || !scan_.owes()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now >= progress_ + frame_bound_)
      return cut(scan_.in_frame() ? fmt::format("the server stopped within a frame: no byte of it for {} ms",
                                                frame_bound_.count())
                                  : fmt::format("the server stopped within a message: no fragment of it for {} ms",
                                                frame_bound_.count()));
    // Pings, empty fragments or a byte now and then keep a stall away, but not a message's end.
    if (scan_.message_open() && now >= message_due())
      return cut(fmt::format("the server did not finish a message: {} bytes of it in {} ms", scan_.message_bytes(),
                             std::chrono::duration_cast<std::chrono::milliseconds>(now - message_start_).count()));
    arm_frame();
  }
  void cut(std::string why) {
    if (!on_ || cause_) return;
    cause_ = std::move(why);
    if (cut_socket_) cut_socket_();
  }

  FrameScan scan_, sent_;
  boost::asio::steady_timer frame_timer_, write_timer_;
  std::function<void()> cut_socket_;
  std::optional<std::string> cause_;
  std::chrono::milliseconds frame_bound_{0}, write_bound_{0};
  std::chrono::steady_clock::time_point progress_{}, message_start_{};
  std::uint64_t message_rate_ = 1;
  std::uint64_t writes_ = 0;
  bool on_ = false, reading_ = false, frame_waiting_ = false, write_pending_ = false, server_closed_first_ = false;
};

template <class Inner>
class BoundedStream {
 public:
  using executor_type = typename Inner::executor_type;
  template <class... Args>
  explicit BoundedStream(Args&&... args)
      : inner_(std::forward<Args>(args)...), watch_(std::make_shared<StallWatch>(inner_.get_executor())) {}
  Inner& next_layer() noexcept { return inner_; }
  const Inner& next_layer() const noexcept { return inner_; }
  executor_type get_executor() noexcept { return inner_.get_executor(); }
  StallWatch& watch() noexcept { return *watch_; }
  const StallWatch& watch() const noexcept { return *watch_; }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& b, Token&& t) {
    return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
        [this, b, started = false](auto& self, boost::system::error_code ec = {}, std::size_t n = 0) mutable {
          if (!started) {
            started = true;
            watch_->reading();
            inner_.async_read_some(b, std::move(self));
            return;
          }
          watch_->arrived(b, n);
          self.complete(ec, n);
        },
        t, inner_);
  }
  template <class Buffers, class Token>
  auto async_write_some(const Buffers& b, Token&& t) {
    return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
        [this, b, started = false](auto& self, boost::system::error_code ec = {}, std::size_t n = 0) mutable {
          if (!started) {
            started = true;
            watch_->writing();
            inner_.async_write_some(b, std::move(self));
            return;
          }
          watch_->written(b, n);
          self.complete(ec, n);
        },
        t, inner_);
  }

 private:
  Inner inner_;
  std::shared_ptr<StallWatch> watch_;
};

template <class Inner>
struct BoundedTeardown {
  BoundedStream<Inner>& stream;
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
auto async_teardown(boost::beast::role_type role, BoundedStream<Inner>& stream, Handler&& handler) {
  auto timer = std::make_shared<boost::asio::steady_timer>(stream.get_executor());
  return boost::asio::async_compose<Handler, void(boost::system::error_code)>(
      BoundedTeardown<Inner>{stream, role, std::move(timer)}, handler, stream);
}

}  // namespace velk

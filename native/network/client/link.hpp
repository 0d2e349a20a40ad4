#pragma once
// The socket of one connection as seen from outside its loops. Private to the connection code.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace velk {

struct Link {
  std::atomic<bool> retired{false};
  std::function<void()> close_socket;
  bool start_reconnect_on_close = false;

  // The end of the read loop and the hand-over into the client slot can come in either order;
  // whichever of the two comes second sees the other under this lock and starts the reconnection.
  std::mutex m;
  std::uint64_t generation = 0;  // the generation the attempt worked for; once in place, its own
  bool in_place = false;
  bool ended = false;

  void retire() {
    if (!retired.exchange(true) && close_socket) close_socket();
  }
};

}  // namespace velk

#pragma once
// Fixtures of the native connection tests: the test server as a child process steered over its
// control port, a quick clock and a log capture.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "lib/app_state.hpp"
#include "lib/task_pool.hpp"
#include "network/client/server_client.hpp"
#include "tests/support/recording_runtime.hpp"

namespace velk::conntest {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// tests/server/main.mjs on loopback; ends with the object (its standard input closes).
class ServerProcess {
 public:
  ServerProcess();
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string ws_url() const { return "ws://" + address() + "/ws"; }
  // POST /__control/<name> with a JSON body; the answer's JSON.
  fw::Json control(const std::string& name, const fw::Json& body = fw::Json::object()) const;

 private:
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int port_ = 0;
  int control_port_ = 0;
};

using testing::Event;
using testing::RecordingRuntime;

// Records every delay asked of it and waits only a millisecond; `on_sleep` sees the count.
class QuickSleeper : public rt::Sleeper {
 public:
  rt::Task<void> sleep(std::chrono::milliseconds d) override;
  std::vector<std::int64_t> delays() const;
  std::function<void(std::size_t n, std::chrono::milliseconds d)> on_sleep;

 private:
  mutable std::mutex m_;
  std::vector<std::int64_t> delays_;
};

// Everything the process writes to standard output meanwhile (the console copy of the log),
// also passed through.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::string text() const;
  std::vector<std::string> lines_with(std::string_view needle) const;
  bool wait_for(std::string_view needle, std::size_t count = 1, std::chrono::milliseconds limit = 10s) const;

 private:
  void catch_up() const;
  int saved_fd_ = -1;
  int read_fd_ = -1;
  std::thread reader_;
  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  std::string text_;
};

// An application with AppState registered, the quick clock and short time-outs.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ClientPtr slot_client();
  ConnectionStatus stored_status();
  // Answers one native command the way the page would receive it.
  fw::Answer call(const std::string& command, const fw::Json& args, std::chrono::milliseconds limit = 20s);

  std::shared_ptr<RecordingRuntime> runtime;
  fw::ApplicationHandle app;
  std::shared_ptr<AppState> state;
  QuickSleeper sleeper;
  fs::path dir;
};

// Starts a task on the pool; its result arrives through the future.
template <class T>
std::future<T> start(rt::Task<T> task) {
  auto p = std::make_shared<std::promise<T>>();
  auto f = p->get_future();
  boost::asio::co_spawn(
      rt::task_pool(),
      [](rt::Task<T> t, std::shared_ptr<std::promise<T>> p) -> rt::Task<void> { p->set_value(co_await std::move(t)); }(
          std::move(task), p),
      [p](std::exception_ptr e) {
        if (e) p->set_exception(e);
      });
  return f;
}

template <class T>
T run(rt::Task<T> task, std::chrono::milliseconds limit = 20s) {
  auto f = start(std::move(task));
  if (f.wait_for(limit) != std::future_status::ready) throw std::runtime_error("task did not end in time");
  return f.get();
}

// Waits until the condition holds (polling).
bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit = 10s);

// Waits until every task started by spawn_async has ended: whatever one would still do, it has done.
bool tasks_ended(std::chrono::milliseconds limit = 10s);

std::size_t open_descriptors();
std::size_t thread_count();

// How far this process's resident memory rose above its level at construction, at its highest
// (the kernel's high-water mark, reset at construction).
class PeakMemory {
 public:
  PeakMemory();
  std::size_t growth() const;

 private:
  std::size_t start_;
};

// Every socket of this process connected to `port` on loopback has keepalive on with the timings
// of `t`, and ends when data stays unacknowledged as long as those probes take. False when there
// is no such socket.
bool keeps_alive_as(int port, const ClientTimeouts& t);

}  // namespace velk::conntest

/*
 * Runs the connection tests against a real server process and watches this process from the
 * outside. ServerProcess starts the server and steers it over HTTP, while ConnectionTest installs
 * the quick sleeper and short time-outs before a test and takes them back afterwards. LogCapture
 * redirects descriptor 1 through a pipe that a thread drains. The remaining helpers poll for
 * conditions or read descriptors, threads, memory and socket options from the kernel.
 */
#include "tests/support/connection_support.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <fmt/format.h>

#include "app/command_table.hpp"

namespace velk::conntest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// Port 0 lets the system pick free ports, and the server reports them as a JSON line on its
// standard output. The constructor blocks until that line has arrived, so port() is valid as soon
// as the object exists.
ServerProcess::ServerProcess() {
  int in[2], out[2];
  // Close-on-exec drops the child's spare pipe ends, while the dup2 copies on 0 and 1 survive.
  // Otherwise the server would hold the write end of its own standard input and never see it
  // close.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    std::string script = std::string(VELK_SOURCE_DIR) + "/tests/server/main.mjs";
    ::execl("/usr/bin/node", "node", script.c_str(), "--port", "0", "--control-port", "0", "--exit-with-stdin",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  stdin_fd_ = in[1];
  // Read byte by byte up to the newline. If the child ends without writing, the line stays empty
  // and the parse below throws.
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  auto j = fw::Json::parse(line);
  port_ = j.at("port").get<int>();
  control_port_ = j.at("controlPort").get<int>();
}

ServerProcess::~ServerProcess() {
  // Closing the pipe is the request to end. The loop then allows 200 times 10 ms, about 2 seconds,
  // before the process is killed, and waitpid reaps it in either case.
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(10ms);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

fw::Json ServerProcess::control(const std::string& name, const fw::Json& body) const {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(30s);
  stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), control_port_));
  http::request<http::string_body> req{http::verb::post, "/__control/" + name, 11};
  req.set(http::field::host, "127.0.0.1");
  req.set(http::field::content_type, "application/json");
  req.body() = body.dump();
  req.prepare_payload();
  http::write(stream, req);
  beast::flat_buffer buf;
  http::response_parser<http::string_body> parser;
  // Sets the limit to 64 MiB for large answers; a body beyond it makes the read throw.
  parser.body_limit(64 * 1024 * 1024);
  http::read(stream, buf, parser);
  auto& res = parser.get();
  if (res.result() != http::status::ok) throw std::runtime_error("control " + name + ": " + res.body());
  return fw::Json::parse(res.body());
}

rt::Task<void> QuickSleeper::sleep(std::chrono::milliseconds d) {
  std::size_t n;
  {
    std::lock_guard l(m_);
    delays_.push_back(d.count());
    // The count is taken under the lock, so simultaneous sleepers get different numbers; the first
    // sleep is number 1.
    n = delays_.size();
  }
  // Called with the lock released, so the callback may itself call delays().
  if (on_sleep) on_sleep(n, d);
  asio::steady_timer t(co_await asio::this_coro::executor, 1ms);
  co_await t.async_wait(asio::use_awaitable);
}

std::vector<std::int64_t> QuickSleeper::delays() const {
  std::lock_guard l(m_);
  return delays_;
}

LogCapture::LogCapture() {
  // Text still buffered from before the capture goes to the original output, not into the pipe.
  std::fflush(stdout);
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  saved_fd_ = ::dup(1);
  ::dup2(p[1], 1);
  ::close(p[1]);
  read_fd_ = p[0];
  reader_ = std::thread([this] {
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(read_fd_, buf, sizeof buf);
      // A read of 0 means that the last write end is closed, which is how the destructor stops
      // this thread.
      if (n <= 0) break;
      (void)!::write(saved_fd_, buf, std::size_t(n));
      {
        std::lock_guard l(m_);
        text_.append(buf, std::size_t(n));
      }
      cv_.notify_all();
    }
  });
}

LogCapture::~LogCapture() {
  std::fflush(stdout);
  ::dup2(saved_fd_, 1);  // closes the pipe's last write end: the reader sees its end
  // The thread uses both descriptors, so they may be closed only after it has ended.
  reader_.join();
  ::close(read_fd_);
  ::close(saved_fd_);
}

std::string LogCapture::text() const {
  std::lock_guard l(m_);
  return text_;
}

void LogCapture::catch_up() const {
  // Lines written before this call are in the pipe ahead of the marker.
  static std::atomic<int> next{0};
  // The counter is shared by all captures and gives a new marker per call, so an earlier marker in
  // the text cannot satisfy the search.
  std::string marker = fmt::format("~log-capture-marker-{}~\n", next++);
  (void)!::write(1, marker.data(), marker.size());
  std::unique_lock l(m_);
  // The result is not looked at: after 5 seconds without the marker the caller goes on with what
  // has been captured.
  cv_.wait_for(l, 5s, [&] { return text_.find(marker) != std::string::npos; });
}

std::vector<std::string> LogCapture::lines_with(std::string_view needle) const {
  catch_up();
  std::vector<std::string> out;
  // A private copy keeps the line views valid while the reader thread goes on appending.
  std::string all = text();
  std::size_t pos = 0;
  while (pos < all.size()) {
    auto end = all.find('\n', pos);
    // A last line without a newline counts too: "a\nb" yields "a" and "b".
    if (end == std::string::npos) end = all.size();
    std::string_view line(all.data() + pos, end - pos);
    if (line.find(needle) != std::string_view::npos) out.emplace_back(line);
    pos = end + 1;
  }
  return out;
}

// Each round sends a marker through lines_with, so one round can outlast the limit by the time
// catch_up waits. A limit of zero returns false without looking.
bool LogCapture::wait_for(std::string_view needle, std::size_t count, std::chrono::milliseconds limit) const {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (lines_with(needle).size() >= count) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

bool tasks_ended(std::chrono::milliseconds limit) {
  return eventually([] { return rt::running_tasks() == 0; }, limit);
}

void ConnectionTest::SetUp() {
  runtime = std::make_shared<RecordingRuntime>();
  app = fw::ApplicationHandle(runtime);
  // A writable array, because mkdtemp replaces the six X characters in place.
  char tmpl[] = "/tmp/velk-conn-XXXXXX";
  dir = ::mkdtemp(tmpl);
  state = std::make_shared<AppState>();
  state->config_path = dir / "com.velk.web" / "config.json";
  app.manage(state);
  rt::set_sleeper(&sleeper);
  set_client_timeouts(ClientTimeouts{.open = 2000ms, .auth = 2000ms, .close = 300ms});
}

void ConnectionTest::TearDown() {
  // Stand every task of this application down and close its connection.
  connection_control(app)->generation.fetch_add(1000);
  // Nothing may escape here, since the sleeper and the time-outs below must be restored even when
  // run gives up waiting.
  try {
    run([](std::shared_ptr<AppState> s) -> rt::Task<int> {
      auto g = co_await s->server_client.mutex.lock();
      s->server_client.value.reset();
      co_return 0;
    }(state));
  } catch (...) {
  }
  std::this_thread::sleep_for(20ms);
  // The sleeper is a member of this fixture, so the global pointer must be cleared before the
  // fixture is destroyed.
  rt::set_sleeper(nullptr);
  set_client_timeouts(ClientTimeouts{});
  std::error_code ec;
  fs::remove_all(dir, ec);
}

ClientPtr ConnectionTest::slot_client() {
  // The state is passed as a parameter and so lives in the coroutine frame; a capture would live
  // in the temporary lambda instead.
  return run([](std::shared_ptr<AppState> s) -> rt::Task<ClientPtr> {
    auto g = co_await s->server_client.mutex.lock();
    co_return s->server_client.value;
  }(state));
}

ConnectionStatus ConnectionTest::stored_status() {
  return run([](std::shared_ptr<AppState> s) -> rt::Task<ConnectionStatus> {
    auto g = co_await s->connection_status.mutex.lock();
    co_return s->connection_status.value;
  }(state));
}

fw::Answer ConnectionTest::call(const std::string& command, const fw::Json& args, std::chrono::milliseconds limit) {
  // Shared with the responder, so an answer that comes after the time-out still finds a living
  // promise.
  auto p = std::make_shared<std::promise<fw::Answer>>();
  auto f = p->get_future();
  fw::Responder reply([p](fw::Answer a) { p->set_value(std::move(a)); });
  if (!dispatch_command(app, command, args, reply)) throw std::runtime_error("unknown command " + command);
  if (f.wait_for(limit) != std::future_status::ready) throw std::runtime_error(command + " did not answer");
  return f.get();
}

bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (cond()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One last look covers a condition that came true during the final pause, and makes a limit of
  // zero test once.
  return cond();
}

namespace {
// Counts the names without a leading dot, or returns 0 when the directory cannot be opened. For
// /proc/self/fd the descriptor opened here is counted as well, so compare two results rather than
// trust one number.
std::size_t count_entries(const char* path) {
  std::size_t n = 0;
  if (DIR* d = ::opendir(path)) {
    while (auto* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}
}  // namespace

std::size_t open_descriptors() { return count_entries("/proc/self/fd"); }

namespace {
// A "Vm..." line of /proc/self/status, in bytes.
std::size_t vm_status(std::string_view key) {
  // For "VmRSS:    2048 kB" the offset skips the key and its colon, stoull skips the blanks and
  // stops at the unit, and the result is 2048 * 1024 = 2097152.
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(key)) return std::stoull(line.substr(key.size() + 1)) * 1024;
  return 0;
}
}  // namespace

PeakMemory::PeakMemory() {
  // Writing 5 resets the kernel's peak to the present resident size. The temporary stream closes
  // at the end of the statement, so the reset comes before the reading below.
  std::ofstream("/proc/self/clear_refs") << "5";
  start_ = vm_status("VmRSS");
}

std::size_t PeakMemory::growth() const {
  const std::size_t peak = vm_status("VmHWM");
  // The sizes are unsigned, so a peak below the start must give 0 instead of wrapping around.
  return peak > start_ ? peak - start_ : 0;
}
std::size_t thread_count() { return count_entries("/proc/self/task"); }

bool keeps_alive_as(int port, const ClientTimeouts& t) {
  // With an idle time of 30 s and 3 probes 10 s apart this is 30 + 10 * 3 = 60 s, or 60000 ms.
  const int unacknowledged_ms =
      int(std::chrono::milliseconds(t.keepalive_idle + t.keepalive_interval * t.keepalive_count).count());
  // The order must match the option list in the loop below, as the two vectors are compared
  // element by element.
  const std::vector<int> wanted = {1, int(t.keepalive_idle.count()), int(t.keepalive_interval.count()),
                                   t.keepalive_count, unacknowledged_ms};
  std::size_t seen = 0;
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return false;
  while (auto* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const int fd = std::atoi(e->d_name);
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    // Descriptors that are not connected sockets fail getpeername and are skipped, as are IPv6
    // peers and other ports.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sin_family != AF_INET ||
        ntohs(peer.sin_port) != port)
      continue;
    ++seen;
    std::vector<int> got;
    for (auto [level, name] : {std::pair{SOL_SOCKET, SO_KEEPALIVE}, {IPPROTO_TCP, TCP_KEEPIDLE},
                               {IPPROTO_TCP, TCP_KEEPINTVL}, {IPPROTO_TCP, TCP_KEEPCNT}, {IPPROTO_TCP, TCP_USER_TIMEOUT}}) {
      // Stays -1 if the option cannot be read, so the failure shows up in the comparison.
      int v = -1;
      socklen_t vl = sizeof v;
      ::getsockopt(fd, level, name, &v, &vl);
      got.push_back(v);
    }
    EXPECT_EQ(got, wanted) << "socket " << fd << ": on, idle s, interval s, count, unacknowledged ms";
    if (got != wanted) {
      ::closedir(d);
      return false;
    }
  }
  ::closedir(d);
  return seen > 0;
}

}  // namespace velk::conntest

// wss:// against a loopback TLS listener whose certificate comes from a CA made for the test.
#include <cstdlib>

#include <boost/asio/ip/tcp.hpp>

#include "tests/support/connection_support.hpp"

namespace velk::conntest {
namespace {

// Returns void because ASSERT_EQ leaves the function with a plain return; the shell's output is
// dropped, so the failed command itself is the message.
void sh(const std::string& cmd) {
  ASSERT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0) << cmd;
}

class TlsConnection : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    const std::string d = dir.string();
    // The temporary stream is closed at the end of this statement, so openssl finds the complete
    // file. The certificate names localhost alone, which the host name test relies on.
    std::ofstream(dir / "ext.cnf") << "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n"
                                      "extendedKeyUsage=serverAuth\n";
    sh("cd " + d + " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
       " -keyout ca.key -out ca.pem -subj '/CN=Velk Test CA'"
       " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
    sh("cd " + d + " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
       " -keyout server.key -out server.csr -subj /CN=localhost");
    sh("cd " + d + " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
       " -out server.pem -extfile ext.cnf");
    tls_port = server.control("tls-listen", {{"cert", d + "/server.pem"}, {"key", d + "/server.key"}})["port"];
    // The value is copied because the pointer from getenv may not survive a later setenv; nullopt
    // records that the variable was unset, which TearDown restores by unsetting it.
    old_cert_file = std::getenv("SSL_CERT_FILE") ? std::optional<std::string>(std::getenv("SSL_CERT_FILE")) : std::nullopt;
  }
  void TearDown() override {
    if (old_cert_file) ::setenv("SSL_CERT_FILE", old_cert_file->c_str(), 1);
    else ::unsetenv("SSL_CERT_FILE");
    ConnectionTest::TearDown();
  }
  // OpenSSL's default verify paths read this variable, so it has to be set before the client
  // connects.
  void trust_test_ca() { ::setenv("SSL_CERT_FILE", (dir / "ca.pem").c_str(), 1); }

  ServerProcess server;
  int tls_port = 0;
  std::optional<std::string> old_cert_file;
};

TEST_F(TlsConnection, ConnectsWhenTheCaIsTrusted) {
  trust_test_ca();
  const std::string url = "wss://localhost:" + std::to_string(tls_port) + "/ws";
  auto client = run(connect_server(url, app, false));
  ASSERT_TRUE(client.ok()) << client.error();
  EXPECT_EQ((*client)->http_base_url, "https://localhost:" + std::to_string(tls_port));
  server.control("push", {{"event", "OVER_TLS"}, {"data", {{"b", 1}, {"a", 2}}}});
  ASSERT_TRUE(runtime->wait_count("OVER_TLS", 1));
  // The payload is compared as text: its keys come out sorted, though b was given first.
  EXPECT_EQ(runtime->events_named("OVER_TLS")[0].payload.dump(), R"({"a":2,"b":1})");
  EXPECT_TRUE(keeps_alive_as(tls_port, client_timeouts()));
}

TEST_F(TlsConnection, RefusesACertificateFromAnUntrustedCa) {
  ::unsetenv("SSL_CERT_FILE");
  auto client = run(connect_server("wss://localhost:" + std::to_string(tls_port) + "/ws", app, false));
  ASSERT_FALSE(client.ok());
  EXPECT_NE(client.error().find("certificate verify failed"), std::string::npos) << client.error();
  // No "auth" arrived: the refusal comes during the handshake, before the client sends a request.
  EXPECT_TRUE(server.control("received", {{"command", "auth"}}).empty());
}

TEST_F(TlsConnection, RefusesACertificateForAnotherHostName) {
  trust_test_ca();
  auto client = run(connect_server("wss://127.0.0.1:" + std::to_string(tls_port) + "/ws", app, false));
  ASSERT_FALSE(client.ok());
  EXPECT_NE(client.error().find("certificate verify failed"), std::string::npos) << client.error();
  EXPECT_TRUE(server.control("received", {{"command", "auth"}}).empty());
}

TEST_F(TlsConnection, StalledTlsHandshakeFailsWithinTheOpenTimeout) {
  // A peer that accepts the connection and never says a word.
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  // Accepted sockets are kept open; closing them would end the handshake with an error other than
  // the timeout under test.
  std::vector<boost::asio::ip::tcp::socket> held;
  std::atomic<bool> done{false};
  std::thread peer([&] {
    // Non-blocking accept lets the loop look at done about every 2 ms, so join returns even when
    // no further connection comes.
    acceptor.non_blocking(true);
    while (!done) {
      boost::system::error_code ec;
      auto s = acceptor.accept(ec);
      if (!ec) held.push_back(std::move(s));
      std::this_thread::sleep_for(2ms);
    }
  });
  trust_test_ca();
  set_client_timeouts(ClientTimeouts{.open = 100ms, .auth = 2000ms});
  auto started = std::chrono::steady_clock::now();
  auto client = run(connect_server("wss://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/ws",
                                   app, false));
  done = true;
  peer.join();
  ASSERT_FALSE(client.ok());
  EXPECT_NE(client.error().find("timeout"), std::string::npos) << client.error();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // The single call opened ten connections, each given 100 ms: about a second plus any pauses,
  // below the five seconds allowed. The vector is read after join, so the peer thread no longer
  // writes to it.
  EXPECT_EQ(held.size(), 10u);
}

}  // namespace
}  // namespace velk::conntest

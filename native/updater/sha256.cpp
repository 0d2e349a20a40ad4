/*
 * Computes SHA-256 digests as lower-case hex, on the calling thread or on a worker.
 * BackgroundSha256 copies incoming bytes into a block that only the feeding side touches, passes
 * full blocks to the worker through a locked queue, and takes emptied blocks back for reuse.
 * Asking for the digest closes the queue and joins the worker before the hash is finished. The
 * descriptor and path functions run a plain Sha256 in a read loop.
 */
#include "updater/sha256.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include <openssl/evp.h>

namespace velk::updater {

struct Sha256::Ctx {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Ctx() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : ctx_(std::make_unique<Ctx>()) { EVP_DigestInit_ex(ctx_->md, EVP_sha256(), nullptr); }
Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t len) { EVP_DigestUpdate(ctx_->md, data, len); }

std::string Sha256::hex() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_DigestFinal_ex(ctx_->md, out, &n);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (unsigned i = 0; i < n; ++i) {
    // High four bits first: byte 0xa7 gives 'a', then '7'.
    s += kHex[out[i] >> 4];
    s += kHex[out[i] & 15];
  }
  return s;
}

// Pieces are gathered into blocks of 1 MiB; full blocks go to the worker, spent ones come back.
struct BackgroundSha256::Shared {
  static constexpr std::size_t kBlock = 1u << 20;
  std::size_t max_blocks;
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::vector<unsigned char>> full, spare;
  std::size_t in_flight = 0;  // blocks queued or being hashed
  bool closed = false;
  std::vector<unsigned char> filling;
  Sha256 hash;
  std::thread worker;

  void run() {
    for (;;) {
      std::vector<unsigned char> block;
      {
        std::unique_lock l(m);
        cv.wait(l, [&] { return closed || !full.empty(); });
        // Closing ends the loop only once the queue is empty, so blocks handed over earlier are
        // still hashed.
        if (full.empty()) return;
        block = std::move(full.front());
        full.pop_front();
      }
      // Hashed without the lock, so the feeding thread can queue more meanwhile.
      hash.update(block.data(), block.size());
      // clear() keeps the capacity, so a reused block fills up without a new allocation.
      block.clear();
      {
        std::lock_guard l(m);
        spare.push_back(std::move(block));
        --in_flight;
      }
      cv.notify_all();
    }
  }
  void hand_over() {
    std::unique_lock l(m);
    cv.wait(l, [&] { return in_flight < max_blocks; });
    full.push_back(std::move(filling));
    ++in_flight;
    if (!spare.empty()) {
      filling = std::move(spare.front());
      spare.pop_front();
    } else {
      filling = {};
      filling.reserve(kBlock);
    }
    l.unlock();
    cv.notify_all();
  }
  // Runs again in the destructor after hex(): by then filling is empty and the worker is joined,
  // so nothing is hashed twice.
  void close() {
    if (!filling.empty()) hand_over();
    {
      std::lock_guard l(m);
      closed = true;
    }
    cv.notify_all();
    if (worker.joinable()) worker.join();
  }
};

BackgroundSha256::BackgroundSha256(std::size_t max_queued) : s_(std::make_unique<Shared>()) {
  // At least one block, or hand_over() would wait forever; the default 4 MiB gives four.
  s_->max_blocks = std::max<std::size_t>(1, max_queued / Shared::kBlock);
  s_->filling.reserve(Shared::kBlock);
  s_->worker = std::thread([s = s_.get()] { s->run(); });
}

BackgroundSha256::~BackgroundSha256() { s_->close(); }

void BackgroundSha256::update(const void* data, std::size_t len) {
  auto* p = static_cast<const unsigned char*>(data);
  while (len > 0) {
    // With 1,000,000 bytes gathered and 100,000 arriving, 48,576 complete the block and the other
    // 51,424 start the next.
    std::size_t n = std::min(len, Shared::kBlock - s_->filling.size());
    s_->filling.insert(s_->filling.end(), p, p + n);
    p += n;
    len -= n;
    if (s_->filling.size() == Shared::kBlock) s_->hand_over();
  }
}

std::string BackgroundSha256::hex() {
  s_->close();
  return s_->hash.hex();
}

Result<std::string> sha256_fd_hex(int fd) {
  Sha256 h;
  std::vector<unsigned char> buf(1 << 20);  // large reads keep the hash, not the calls, busy
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("Could not read file: ") + std::strerror(errno));
    }
    if (n == 0) break;
    h.update(buf.data(), std::size_t(n));
  }
  return h.hex();
}

Result<std::string> sha256_file_hex(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::string("Could not read file: ") + std::strerror(errno));
  auto r = sha256_fd_hex(fd);
  ::close(fd);
  return r;
}

}  // namespace velk::updater

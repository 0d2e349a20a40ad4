/*
 * Downloads one URL with libcurl into a partial file and returns the byte count and SHA-256 of
 * what was written. fetch_to_file hands a Body to two callbacks: on_request runs before each hop
 * and can refuse it, on_body passes every chunk to Body::write, which creates the file on the
 * first chunk, then writes, hashes and reports. A callback that wants to stop leaves its reason in
 * Body::error, and fetch_to_file turns that or curl's own result into the returned text. After a
 * failure the partial file stays on disk unless the size limit cut it.
 */
#include "updater/http_fetch.hpp"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include <curl/curl.h>
#include <fmt/format.h>

#include "lib/log.hpp"
#include "updater/sha256.hpp"

namespace velk::updater {
namespace {

using Clock = std::chrono::steady_clock;

struct Phrase {
  long code;
  const char* text;
};
// Error codes only, since fetch_to_file asks for a phrase just after CURLE_HTTP_RETURNED_ERROR.
constexpr Phrase kPhrases[] = {
    {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
    {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
    {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"}, {414, "URI Too Long"},
    {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"}, {417, "Expectation Failed"},
    {418, "I'm a teapot"}, {421, "Misdirected Request"}, {422, "Unprocessable Entity"}, {423, "Locked"},
    {424, "Failed Dependency"}, {425, "Too Early"}, {426, "Upgrade Required"}, {428, "Precondition Required"},
    {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
    {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"}, {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"}, {508, "Loop Detected"}, {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

// curl_global_init must not race with itself, and fetches may start on several threads, so the
// first caller runs it while others wait.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State shared by fetch_to_file and its callbacks for one transfer. The pointers borrow that
// call's arguments, so a Body must not outlive it. fd stays -1 until the body begins, which is how
// the code tells a failed request from an interrupted body.
struct Body {
  const std::filesystem::path* part = nullptr;
  const FetchOptions* options = nullptr;
  const ProgressFn* progress = nullptr;
  CURL* curl = nullptr;
  int fd = -1;
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
  Clock::time_point clock;
  BackgroundSha256 hash;
  std::optional<std::string> error;  // our own reason to stop, preferred over curl's
  bool over_limit = false;           // the body ran past the bytes allowed
  bool secure = false;               // a request of this transfer went over https

  // The body begins: total from the stated length, the partial file created, the clock started.
  bool begin() {
    // curl gives -1 when the server states no length; only then is expected_size the total. A
    // stated length of 0 is kept as 0.
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    total = length >= 0 ? std::uint64_t(length) : options->expected_size;
    // Refused before the old partial file is touched. A limit of 0 skips this check and the one in
    // write.
    if (length >= 0 && options->limit && std::uint64_t(length) > options->limit) {
      error = fmt::format("Download interrupted: the response states {} bytes, over the {} bytes allowed", length,
                          options->limit);
      return false;
    }
    // Replaced, not truncated: a link planted under the name is removed, never written through.
    if (::unlink(part->c_str()) != 0 && errno != ENOENT) {
      error = std::string("Could not create download file: ") + std::strerror(errno);
      return false;
    }
    // O_EXCL makes the open fail if something took the name again after the unlink, so the
    // descriptor is for a file created here.
    fd = ::open(part->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      error = std::string("Could not create download file: ") + std::strerror(errno);
      return false;
    }
    clock = Clock::now();
    return true;
  }

  bool write(const char* data, std::size_t len) {
    if (fd < 0 && !begin()) return false;
    // Catches bodies with no stated length, or a wrong one. The chunk is counted before it is
    // written: with a limit of 100 and 90 bytes stored, a chunk of 20 is refused whole and the
    // file stays at 90.
    if (options->limit && downloaded + len > options->limit) {
      error = fmt::format("Download interrupted: the body runs past the {} bytes allowed", options->limit);
      over_limit = true;
      return false;
    }
    // A write may take only part of the chunk, so the loop carries on from what was accepted.
    for (std::size_t done = 0; done < len;) {
      ssize_t n = ::write(fd, data + done, len - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        error = std::string("Could not write download: ") + std::strerror(errno);
        return false;
      }
      done += std::size_t(n);
    }
    // Fed only once the whole chunk is written, so the digest and the downloaded count cover the
    // same bytes as the file.
    hash.update(data, len);
    downloaded += len;
    auto now = Clock::now();
    // The clock starts in begin, so the first report comes after a full interval, and a short
    // download gets just the final one from fetch_to_file. The sink runs inside curl's callback
    // and holds up the transfer while it works.
    if (now - clock >= options->progress_every) {
      (*progress)(downloaded, total);
      clock = now;
    }
    return true;
  }
};

// Returning fewer bytes than were given makes curl end the transfer; Body::error then holds the
// reason.
std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* body = static_cast<Body*>(user);
  return body->write(data, size * n) ? size * n : 0;
}

// Before each request, the first and every redirected one: once a hop has used https, a later
// hop over plain http is refused before anything is sent on it.
int on_request(void* user, char*, char*, int, int) {
  auto* body = static_cast<Body*>(user);
  char* url = nullptr;
  curl_easy_getinfo(body->curl, CURLINFO_EFFECTIVE_URL, &url);
  std::string_view at = url ? url : "";
  bool https = at.size() >= 8 && strncasecmp(at.data(), "https://", 8) == 0;
  // The flag is kept across hops: http to https to http is refused at the third request, while
  // http to http passes.
  if (https) body->secure = true;
  else if (body->secure) {
    body->error = fmt::format("Download request failed: error following redirect for url ({})", at);
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

// Names the address of the last hop, which after a redirect differs from the one requested; the
// requested one stands in when curl has none.
std::string for_url(CURL* curl, const std::string& fallback) {
  char* url = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url);
  return fmt::format(" for url ({})", url && *url ? url : fallback.c_str());
}

struct Easy {
  CURL* h = curl_easy_init();
  ~Easy() {
    if (h) curl_easy_cleanup(h);
  }
};

}  // namespace

std::string status_text(long code) {
  for (const auto& p : kPhrases)
    if (p.code == code) return fmt::format("{} {}", code, p.text);
  return std::to_string(code);
}

Result<Fetched> fetch_to_file(const std::string& url, const std::filesystem::path& part, const FetchOptions& options,
                              const ProgressFn& progress) {
  init_curl_once();
  Easy easy;
  if (!easy.h) return fail("Could not build HTTP client: libcurl could not start a request");
  CURL* c = easy.h;
  char errbuf[CURL_ERROR_SIZE] = {};
  Body body;
  body.part = &part;
  body.options = &options;
  body.progress = &progress;
  body.curl = c;

  // A malformed address can pass here and surface from curl_easy_perform as CURLE_URL_MALFORMAT,
  // which gets the same text below.
  bool set = curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK;
  if (!set) return fail("Download request failed: builder error");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  // Keeps libcurl from using signals for its timeouts, which would be unsafe in a process with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(options.timeout.count()));
  // Replies of 400 and above end as CURLE_HTTP_RETURNED_ERROR, so an error page is not saved as
  // the installer.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 512L * 1024);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, on_request);
  curl_easy_setopt(c, CURLOPT_PREREQDATA, &body);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "velk-updater");
  // The roots the server connection trusts: OpenSSL's defaults, which these variables steer.
  if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) curl_easy_setopt(c, CURLOPT_CAINFO, file);
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir) curl_easy_setopt(c, CURLOPT_CAPATH, dir);

  CURLcode rc = curl_easy_perform(c);
  // Read before begin can open the file for an empty body, so it records whether any body data
  // arrived.
  bool began = body.fd >= 0;
  if (rc == CURLE_OK && !began && !body.begin()) return fail(*body.error);  // an empty body
  // Some write errors show up only at close, so its result counts, but it must not hide an earlier
  // failure.
  if (body.fd >= 0 && ::close(body.fd) != 0 && rc == CURLE_OK && !body.error)
    body.error = std::string("Could not write download: ") + std::strerror(errno);
  // A body cut at the limit is of no use and may be up to 2 GiB: it does not stay.
  if (body.over_limit) ::unlink(part.c_str());
  if (body.error) return fail(*body.error);
  if (rc != CURLE_OK) {
    log::write(log::Level::Warn, log::kUpdater, "[updater] HTTP transfer failed",
               {log::text("reason", errbuf[0] ? errbuf : curl_easy_strerror(rc))});
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (rc == CURLE_HTTP_RETURNED_ERROR) {
      const char* kind = status < 500 ? "HTTP status client error" : "HTTP status server error";
      return fail(fmt::format("Download failed (HTTP {} ({}){})", kind, status_text(status), for_url(c, url)));
    }
    if (began) return fail("Download interrupted: request or response body error" + for_url(c, url));
    if (rc == CURLE_URL_MALFORMAT) return fail("Download request failed: builder error");
    // A last status in the 300s means the transfer broke off while following a redirect, for
    // example to a scheme that is not allowed.
    bool redirecting = rc == CURLE_TOO_MANY_REDIRECTS || (status >= 300 && status < 400);
    if (redirecting) return fail("Download request failed: error following redirect" + for_url(c, url));
    return fail("Download request failed: error sending request" + for_url(c, url));
  }
  // Keeps the final report from passing its total: 120 bytes received against an expected 100 is
  // reported as 120 of 120.
  if (body.downloaded > body.total) body.total = body.downloaded;
  progress(body.downloaded, body.total);
  return Fetched{body.downloaded, body.hash.hex()};
}

}  // namespace velk::updater

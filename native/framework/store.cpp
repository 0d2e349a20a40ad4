/*
 * Serves frontend files out of one blob of Brotli-compressed entries. A request path is
 * percent-decoded, turned into a few candidate names, and each is normalised to a key and looked
 * up in the entry table. The first hit is decompressed, and its content type comes from its
 * leading bytes or, failing that, its extension. Decoding comes before the key check, so dot
 * segments written as escapes are caught too.
 */
#include "framework/store.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstring>

#include <fmt/format.h>

#include "framework/framework_log.hpp"

namespace velk::fw {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Replaces invalid UTF-8 sequences with U+FFFD.
std::string sanitize_utf8(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  std::size_t n = in.size(), i = 0;
  while (i < n) {
    unsigned char c = s[i];
    // The lead byte gives the sequence length; 0 marks a stray continuation byte or an impossible
    // lead.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = len > 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) ok = (s[i + k] & 0xC0) == 0x80;
    if (ok && len > 1) {
      std::uint32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
      // Refuses overlong forms, surrogates and values past U+10FFFF. C0 AF, for example, decodes
      // to 0x2F, which is below 0x80 and so needs no second byte.
      ok = !(len == 2 && cp < 0x80) && !(len == 3 && cp < 0x800) && !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
           !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (ok) {
      out.append(in, i, len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      // Advancing one byte lets decoding pick up again inside a broken sequence: E2 82 41 gives
      // two replacement characters and then "A".
      i += 1;
    }
  }
  return out;
}

bool starts(std::span<const std::uint8_t> b, std::string_view sig, std::size_t at = 0) {
  return b.size() >= at + sig.size() && std::memcmp(b.data() + at, sig.data(), sig.size()) == 0;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::string percent_decode(std::string_view s) {
  std::string raw;
  raw.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // An incomplete or non-hex escape stays as literal text: "%4" and "%zz" pass through, while
    // "%41" becomes "A".
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 &&
        hex_value(s[i + 2]) >= 0) {
      raw += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      raw += s[i];
    }
  }
  return sanitize_utf8(raw);
}

std::optional<std::string> store_key(std::string_view path) {
  std::string key = "/";
  key.append(path.begin(), path.end());
  // Backslashes become slashes before the segments are checked, so "a\..\b" is seen as "/a/../b"
  // and refused.
  std::replace(key.begin(), key.end(), '\\', '/');
  if (key.find('\0') != std::string::npos) return std::nullopt;
  // Segment by segment: "." and ".." never name a stored file.
  std::size_t start = 1;
  // The bound includes the key's size, so an empty last segment is visited too; it is accepted, as
  // are doubled slashes.
  while (start <= key.size()) {
    std::size_t end = key.find('/', start);
    if (end == std::string::npos) end = key.size();
    std::string_view seg(key.data() + start, end - start);
    if (seg == "." || seg == "..") return std::nullopt;
    start = end + 1;
  }
  return key;
}

// The binary search relies on entries_ being sorted by key in byte order; an entry out of place
// could be missed.
const StoreEntry* FrontendStore::find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const StoreEntry& e, std::string_view k) { return e.key < k; });
  return it != entries_.end() && it->key == key ? &*it : nullptr;
}

Result<std::vector<std::uint8_t>> FrontendStore::read(const StoreEntry& e) const {
  // The range is checked before a pointer into the blob is formed.
  if (std::size_t(e.offset) + e.compressed_size > blob_.size()) return fail("store entry out of range");
  std::vector<std::uint8_t> out(e.size);
  std::size_t out_size = out.size();
  // out_size goes in as the buffer's capacity and comes back as the bytes written, so output
  // shorter than the recorded size is a failure too.
  if (BrotliDecoderDecompress(e.compressed_size, blob_.data() + e.offset, &out_size, out.data()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      out_size != e.size) {
    return fail("corrupt store entry " + std::string(e.key));
  }
  return out;
}

Result<ServedFile> FrontendStore::resolve(std::string_view request_path) const {
  std::string_view p = request_path;
  if (!p.empty() && p.back() == '/') p.remove_suffix(1);
  std::string path = percent_decode(p);
  if (path.empty()) path = "index.html";
  else if (path.front() == '/') path.erase(0, 1);

  const StoreEntry* hit = nullptr;
  // "/docs/" is tried as "docs", "docs.html", "docs/index.html" and last "index.html", so an
  // unknown path gets the main page. A candidate that store_key refuses is passed over in the same
  // way.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    if (auto key = store_key(candidate)) hit = find(*key);
    if (hit) break;
    log(LogLevel::Debug, kStoreTarget, fmt::format("asset {} not found in the store", candidate));
  }
  if (!hit) return fail("asset not found: " + path);
  auto bytes = read(*hit);
  if (!bytes) return fail(bytes.error());
  ServedFile f;
  f.key = std::string(hit->key);
  // The type is read from the bytes before the next line moves them away.
  f.content_type = content_type_for(f.key, *bytes);
  f.bytes = std::move(*bytes);
  return f;
}

// Leading bytes win over the extension, except for ".svg", which skips the signatures and is typed
// by name.
std::string content_type_for(std::string_view key, std::span<const std::uint8_t> b) {
  if (!ends_with(key, ".svg")) {
    struct Sig {
      std::string_view bytes;
      std::size_t at;
      std::string_view type;
    };
    // Signatures holding a zero byte give their length, since a plain literal would end at the
    // zero. "asm" is a separate literal so that its "a" is not read as part of the hex escape.
    static constexpr std::array<Sig, 16> sigs{{
        {"wOF2", 0, "font/woff2"},
        {"wOFF", 0, "font/woff"},
        {std::string_view("\x00\x01\x00\x00\x00", 5), 0, "font/ttf"},
        {"OTTO", 0, "font/otf"},
        {"\x89PNG\r\n\x1a\n", 0, "image/png"},
        {"\xFF\xD8\xFF", 0, "image/jpeg"},
        {"GIF8", 0, "image/gif"},
        {"WEBP", 8, "image/webp"},
        {std::string_view("\x00\x00\x01\x00", 4), 0, "image/vnd.microsoft.icon"},
        {"BM", 0, "image/bmp"},
        {"%PDF", 0, "application/pdf"},
        {"PK\x03\x04", 0, "application/zip"},
        {"\x1F\x8B", 0, "application/gzip"},
        {std::string_view("\x00" "asm", 4), 0, "application/wasm"},
        {"7z\xBC\xAF\x27\x1C", 0, "application/x-7z-compressed"},
        {"Rar!", 0, "application/vnd.rar"},
    }};
    for (const auto& s : sigs)
      if (starts(b, s.bytes, s.at)) return std::string(s.type);
  }
  auto slash = key.rfind('/');
  // Only the last segment is searched for a dot, so "/v1.2/data" has no extension and is served as
  // a plain byte stream.
  std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string_view ext = name.substr(dot);
  if (ext == ".html") return "text/html";
  if (ext == ".js" || ext == ".mjs") return "text/javascript";
  if (ext == ".css") return "text/css";
  if (ext == ".txt") return "text/plain";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".ico") return "image/vnd.microsoft.icon";
  if (ext == ".json") return "application/json";
  // An extension not listed above falls back to HTML, unlike a name with none.
  return "text/html";
}

}  // namespace velk::fw

#pragma once
// The front-end store: the web export compiled into the executable, brotli-compressed.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.hpp"

namespace velk::fw {

struct StoreEntry {
  std::string_view key;  // "/index.html"
  std::uint32_t offset;
  std::uint32_t compressed_size;
  std::uint32_t size;
};

struct ServedFile {
  std::string key;
  std::vector<std::uint8_t> bytes;
  std::string content_type;
};

class FrontendStore {
 public:
  FrontendStore(std::span<const StoreEntry> sorted_entries, std::span<const std::uint8_t> blob)
      : entries_(sorted_entries), blob_(blob) {}

  // The store compiled into this executable.
  static const FrontendStore& embedded();

  const StoreEntry* find(std::string_view key) const;
  Result<std::vector<std::uint8_t>> read(const StoreEntry& e) const;
  std::span<const StoreEntry> entries() const { return entries_; }

  // Request path -> served file, by the resolution rules (trailing "/", percent-decoding,
  // ".html", "/index.html", then "/index.html" for anything unknown).
  Result<ServedFile> resolve(std::string_view request_path) const;

 private:
  std::span<const StoreEntry> entries_;
  std::span<const std::uint8_t> blob_;
};

// Percent-decoding; invalid UTF-8 becomes U+FFFD.
std::string percent_decode(std::string_view s);
// Normalises a lookup key: leading "/", "\" as "/". Returns nullopt for keys that try to leave
// the store ("..", "." segments, NUL).
std::optional<std::string> store_key(std::string_view path);
std::string content_type_for(std::string_view key, std::span<const std::uint8_t> head);

}  // namespace velk::fw

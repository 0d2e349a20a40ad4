#pragma once
// Raw byte answers wait here under a one-time token until the page fetches them from our own
// origin; a token is taken once. Main thread only.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app.hpp"

namespace velk::fw {

// Where the page fetches a byte answer: kOrigin + kBytesPrefix + token.
inline constexpr std::string_view kBytesPrefix = "/__bytes/";

class ByteAnswers {
 public:
  // A fresh unguessable token (32 hex digits) for the bytes.
  std::string put(Bytes bytes);
  // The bytes, once; nothing for an unknown, expired or already taken token.
  std::optional<Bytes> take(std::string_view token);
  void drop(std::string_view token);
  std::size_t size() const { return waiting_.size(); }

 private:
  std::map<std::string, Bytes, std::less<>> waiting_;
};

}  // namespace velk::fw

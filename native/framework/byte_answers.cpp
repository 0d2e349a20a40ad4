/*
 * Holds byte answers in a map under random tokens; taking or dropping one erases its entry, so a
 * token works once.
 */
#include "framework/byte_answers.hpp"

#include <array>
#include <random>

#include <fmt/format.h>

namespace velk::fw {
namespace {

std::string random_token() {
  static std::random_device rd;
  std::array<unsigned, 4> words{rd(), rd(), rd(), rd()};
  return fmt::format("{:08x}{:08x}{:08x}{:08x}", words[0], words[1], words[2], words[3]);
}

}  // namespace

std::string ByteAnswers::put(Bytes bytes) {
  std::string token;
  // Draws again if the token is still in use, since emplace would keep the old entry and discard
  // the new bytes.
  do token = random_token();
  while (waiting_.contains(token));
  waiting_.emplace(token, std::move(bytes));
  return token;
}

std::optional<Bytes> ByteAnswers::take(std::string_view token) {
  auto it = waiting_.find(token);
  if (it == waiting_.end()) return std::nullopt;
  Bytes bytes = std::move(it->second);
  waiting_.erase(it);
  return bytes;
}

void ByteAnswers::drop(std::string_view token) {
  if (auto it = waiting_.find(token); it != waiting_.end()) waiting_.erase(it);
}

}  // namespace velk::fw

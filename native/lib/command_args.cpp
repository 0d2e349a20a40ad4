/*
 * Reads single named arguments out of the JSON that a page sends with a command, and turns a
 * missing or wrongly typed one into an error text naming the key and the command. The readers
 * share one path: look the key up, decide what absence means, check the JSON type, then copy the
 * value out. No reader converts between types, so the text "3" is refused where a number is
 * expected.
 */
#include "lib/command_args.hpp"

#include <fmt/format.h>

namespace velk {
namespace {

Error invalid(std::string_view command, std::string_view key, std::string_view detail) {
  return fail(fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail));
}

// Command and key appear in both halves of the text: for command `c` and key `k` it reads "invalid
// args `k` for command `c`: command c missing required key k".
Error missing(std::string_view command, std::string_view key) {
  return invalid(command, key, fmt::format("command {} missing required key {}", command, key));
}

// The reader's own description of a mismatch, e.g. "invalid type: integer `3`, expected a string".
std::string mismatch(const Json& v, std::string_view expected) {
  std::string kind;
  switch (v.type()) {
    case Json::value_t::null: return fmt::format("invalid type: null, expected {}", expected);
    case Json::value_t::boolean: kind = fmt::format("boolean `{}`", v.get<bool>()); break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: kind = fmt::format("integer `{}`", v.dump()); break;
    case Json::value_t::number_float: kind = fmt::format("floating point `{}`", v.dump()); break;
    case Json::value_t::string: kind = fmt::format("string {}", v.dump()); break;
    case Json::value_t::array: kind = "sequence"; break;
    case Json::value_t::object: kind = "map"; break;
    default: kind = "value"; break;
  }
  return fmt::format("invalid type: {}, expected {}", kind, expected);
}

// The pointer refers into `args`, so it is valid only while `args` lives unchanged. Arguments that
// are not an object count as having no keys.
const Json* member(const Json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

}  // namespace

Result<std::string> arg_text(const Json& args, std::string_view command, std::string_view key) {
  const Json* v = member(args, key);
  if (!v) return missing(command, key);
  if (!v->is_string()) return invalid(command, key, mismatch(*v, "a string"));
  return v->get<std::string>();
}

Result<std::optional<std::string>> arg_opt_text(const Json& args, std::string_view command,
                                                std::string_view key) {
  const Json* v = member(args, key);
  // An absent key and an explicit null both give an empty optional, so callers cannot tell them
  // apart.
  if (!v || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string()) return invalid(command, key, mismatch(*v, "a string"));
  return std::optional<std::string>{v->get<std::string>()};
}

Result<std::optional<bool>> arg_opt_bool(const Json& args, std::string_view command, std::string_view key) {
  const Json* v = member(args, key);
  if (!v || v->is_null()) return std::optional<bool>{};
  if (!v->is_boolean()) return invalid(command, key, mismatch(*v, "a boolean"));
  return std::optional<bool>{v->get<bool>()};
}

Result<std::uint64_t> arg_u64(const Json& args, std::string_view command, std::string_view key) {
  const Json* v = member(args, key);
  if (!v) return missing(command, key);
  // The order of these checks matters, because is_number_integer is also true for unsigned values.
  // Parsed 5 is stored unsigned and returned, -5 reaches the next branch, and 5.0 is a float and
  // ends as a type mismatch.
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer())
    return invalid(command, key, fmt::format("invalid value: integer `{}`, expected u64", v->dump()));
  return invalid(command, key, mismatch(*v, "u64"));
}

}  // namespace velk

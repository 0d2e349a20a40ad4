#pragma once
// For readers that walk a frame through nlohmann's SAX interface without building it: every kind
// of scalar (a string aside, which readers keep or look at) is one event, `scalar()`.
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace velk {

template <class Reader>
struct SaxScalars {
  using Json = nlohmann::json;
  bool null() { return self().scalar(); }
  bool boolean(bool) { return self().scalar(); }
  bool number_integer(Json::number_integer_t) { return self().scalar(); }
  bool number_unsigned(Json::number_unsigned_t) { return self().scalar(); }
  bool number_float(Json::number_float_t, const std::string&) { return self().scalar(); }
  bool binary(Json::binary_t&) { return self().scalar(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  Reader& self() { return static_cast<Reader&>(*this); }
};

}  // namespace velk

// The front-end store: path resolution, content types, and requests that try to leave it.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/framework_log.hpp"
#include "framework/store.hpp"

namespace velk::fw {
namespace {

// A small store built the way the packer builds the real one.
class TinyStore {
 public:
  // Packs each file with Brotli and appends it to one blob; an entry notes where its piece starts,
  // its packed size and its original size. The map hands the files over in key order, so the
  // entries are sorted by key.
  explicit TinyStore(std::map<std::string, std::string> files) {
    for (auto& [key, content] : files) {
      // Holds the buffer's capacity going into the encoder and the number of bytes written coming
      // out, which is why the code below uses out and not buf.size().
      size_t out = BrotliEncoderMaxCompressedSize(content.size()) + 16;
      std::vector<uint8_t> buf(out);
      BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, content.size(),
                            reinterpret_cast<const uint8_t*>(content.data()), &out, buf.data());
      keys_.push_back(key);
      // The offset is the blob's size before this file is appended. If the first file packs to 19
      // bytes, the entries start at 0 and 19. The key stays empty for now.
      entries_.push_back({{}, uint32_t(blob_.size()), uint32_t(out), uint32_t(content.size())});
      blob_.insert(blob_.end(), buf.begin(), buf.begin() + out);
    }
    // Keys are filled in only when keys_ has stopped growing. Growth can move the strings, and a
    // view into a short string, whose characters lie inside the string object, would then dangle.
    for (size_t i = 0; i < keys_.size(); ++i) entries_[i].key = keys_[i];
  }
  FrontendStore store() const { return FrontendStore(entries_, blob_); }

 private:
  std::vector<std::string> keys_;
  std::vector<StoreEntry> entries_;
  std::vector<uint8_t> blob_;
};

const TinyStore& tiny() {
  // Static, so the entries and the blob outlive each FrontendStore made from them, and the
  // compression runs once for all tests.
  static TinyStore t({
      {"/404.html", "not found page"},
      {"/_next/static/chunks/app.js", "console.log(1)"},
      {"/admin/settings.html", "settings"},
      {"/admin/users.html", "users"},
      {"/dashboard.html", "dashboard"},
      {"/docs/index.html", "docs index"},
      {"/index.html", "index"},
      {"/x y.txt", "spaced"},
  });
  return t;
}

struct ResolveCase {
  const char* name;
  const char* request;
  // The key of the stored file that should answer, not the path that was asked for.
  const char* key;
};
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }


class Resolve : public testing::TestWithParam<ResolveCase> {};

TEST_P(Resolve, ServesTheExpectedFile) {
  auto store = tiny().store();
  auto f = store.resolve(GetParam().request);
  ASSERT_TRUE(f.ok()) << f.error();
  EXPECT_EQ(f->key, GetParam().key);
}

// A request is tried as it stands, then with .html, then with /index.html, and at last falls back
// to /index.html, even though a /404.html is stored. Escapes are decoded first: %62 is b, so
// /dash%62oard finds /dashboard.html. Dot segments are not collapsed: /admin/../dashboard gives
// the index and not the dashboard.
INSTANTIATE_TEST_SUITE_P(
    Paths, Resolve,
    testing::Values(ResolveCase{"root", "/", "/index.html"}, ResolveCase{"empty", "", "/index.html"},
                    ResolveCase{"route", "/dashboard", "/dashboard.html"},
                    ResolveCase{"route_trailing_slash", "/dashboard/", "/dashboard.html"},
                    ResolveCase{"nested_route", "/admin/users", "/admin/users.html"},
                    ResolveCase{"nested_trailing_slash", "/admin/settings/", "/admin/settings.html"},
                    ResolveCase{"folder_index", "/docs", "/docs/index.html"},
                    ResolveCase{"exact_file", "/_next/static/chunks/app.js", "/_next/static/chunks/app.js"},
                    ResolveCase{"percent_escapes", "/x%20y.txt", "/x y.txt"},
                    ResolveCase{"escaped_route", "/dash%62oard", "/dashboard.html"},
                    ResolveCase{"backslashes", "/admin\\users", "/admin/users.html"},
                    ResolveCase{"unknown_path", "/no/such/page", "/index.html"},
                    ResolveCase{"dot_dot", "/../../etc/passwd", "/index.html"},
                    ResolveCase{"escaped_dot_dot", "/%2e%2e/%2e%2e/etc/passwd", "/index.html"},
                    ResolveCase{"backslash_dot_dot", "/..\\..\\dashboard", "/index.html"},
                    ResolveCase{"dot_dot_inside", "/admin/../dashboard", "/index.html"},
                    ResolveCase{"nul_byte", "/dashboard%00.html", "/index.html"},
                    ResolveCase{"invalid_utf8", "/%ff%fe", "/index.html"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each stored-file miss on the way to the served file is one debug line of the store's target.
struct MissCase {
  const char* name;
  const char* request;
  // Names in the order tried, without the leading slash.
  std::vector<std::string> misses;
};
void PrintTo(const MissCase& c, std::ostream* os) { *os << c.name; }

class StoreMisses : public testing::TestWithParam<MissCase> {
 protected:
  // Owns its text, because the sink receives only views, which need not outlive the call.
  struct Line {
    int level;
    std::string target, message;
  };
  std::vector<Line> lines;
  void SetUp() override {
    // The sink captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed; a later log line would otherwise write into a dead object.
    set_log_sink([this](int level, std::string_view target, std::string_view message) {
      lines.push_back({level, std::string(target), std::string(message)});
    });
  }
  void TearDown() override { set_log_sink(nullptr); }
};

TEST_P(StoreMisses, EachMissIsOneDebugLine) {
  auto f = tiny().store().resolve(GetParam().request);
  std::vector<std::string> seen;
  for (const auto& l : lines) {
    EXPECT_EQ(l.level, static_cast<int>(LogLevel::Debug));
    EXPECT_EQ(l.target, kStoreTarget);
    seen.push_back(l.message);
  }
  std::vector<std::string> want;
  for (const auto& m : GetParam().misses) want.push_back("asset " + m + " not found in the store");
  // Comparing whole lists fixes the number and the order of the lines, and also shows that the
  // final fallback to the index is not logged as a miss.
  EXPECT_EQ(seen, want);
}

// For /docs the first two names miss and docs/index.html is found, which leaves two lines. A path
// with dot segments goes through the same three names as an unknown one and matches none.
INSTANTIATE_TEST_SUITE_P(
    Paths, StoreMisses,
    testing::Values(MissCase{"exact_file", "/_next/static/chunks/app.js", {}},
                    MissCase{"root", "/", {}},
                    MissCase{"route", "/dashboard", {"dashboard"}},
                    MissCase{"folder_index", "/docs", {"docs", "docs.html"}},
                    MissCase{"unknown_path", "/no/such", {"no/such", "no/such.html", "no/such/index.html"}},
                    MissCase{"refused_path", "/../x", {"../x", "../x.html", "../x/index.html"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Store, FailsOnlyWhenEvenTheIndexIsMissing) {
  // With no /index.html in this store the last fallback fails as well, and that is the one way to
  // an error here. The message names the path asked for, without its slash.
  TinyStore t(std::map<std::string, std::string>{{"/a.html", "a"}});
  auto f = t.store().resolve("/b");
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.error(), "asset not found: b");
}

TEST(Store, DecompressesTheExactBytes) {
  auto f = tiny().store().resolve("/admin/settings/");
  ASSERT_TRUE(f.ok());
  // Built from the byte range, so both the content and the length must match the original.
  EXPECT_EQ(std::string(f->bytes.begin(), f->bytes.end()), "settings");
  EXPECT_EQ(f->content_type, "text/html");
}

// The lone byte FF is not valid UTF-8 and becomes U+FFFD, the bytes EF BF BD, while C3 A9 is a
// valid pair and stays. A percent sign without two hex digits after it is kept as it is, so /100%
// comes back unchanged.
TEST(Store, PercentDecodingReplacesInvalidUtf8) {
  EXPECT_EQ(percent_decode("/a%20b"), "/a b");
  EXPECT_EQ(percent_decode("/%ff"), "/\xEF\xBF\xBD");
  EXPECT_EQ(percent_decode("/%C3%A9"), "/\xC3\xA9");
  EXPECT_EQ(percent_decode("/100%"), "/100%");
  EXPECT_EQ(percent_decode("/%zz"), "/%zz");
}

struct TypeCase {
  const char* name;
  const char* key;
  // A std::string and not a C string, because a signature may contain zero bytes: the icon case
  // passes its length of 4, without which it would end up empty.
  std::string head;
  const char* type;
};
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }


class ContentType : public testing::TestWithParam<TypeCase> {};

// Passes the first bytes together with the name, since either can decide the type.
TEST_P(ContentType, FromSignatureThenName) {
  const auto& c = GetParam();
  std::vector<uint8_t> head(c.head.begin(), c.head.end());
  EXPECT_EQ(content_type_for(c.key, head), c.type);
}

// A PNG signature decides for /image.bin, whose ending says nothing, but an .svg name holds even
// against that signature. A name without an ending gives application/octet-stream, while an ending
// that is not known, such as .map, gives text/html.
INSTANTIATE_TEST_SUITE_P(
    Files, ContentType,
    testing::Values(TypeCase{"html", "/index.html", "<!DOCTYPE html>", "text/html"},
                    TypeCase{"js", "/a.js", "var a", "text/javascript"},
                    TypeCase{"mjs", "/pdf.worker.min.mjs", "export", "text/javascript"},
                    TypeCase{"css", "/a.css", "body{}", "text/css"},
                    TypeCase{"txt", "/index.txt", "1:", "text/plain"},
                    TypeCase{"json", "/a.json", "{}", "application/json"},
                    TypeCase{"svg_by_name", "/a.svg", "<svg", "image/svg+xml"},
                    TypeCase{"svg_never_by_signature", "/a.svg", "\x89PNG\r\n\x1a\n", "image/svg+xml"},
                    TypeCase{"ico", "/favicon.ico", std::string("\0\0\1\0", 4), "image/vnd.microsoft.icon"},
                    TypeCase{"woff2", "/_next/static/media/a.woff2", "wOF2xxxx", "font/woff2"},
                    TypeCase{"png_signature_wins", "/image.bin", "\x89PNG\r\n\x1a\nxx", "image/png"},
                    TypeCase{"no_ending", "/LICENSE", "MIT", "application/octet-stream"},
                    TypeCase{"other_ending", "/a.map", "{", "text/html"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk::fw

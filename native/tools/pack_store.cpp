// Packs a folder (the web export) into the front-end store: one blob of brotli-compressed files
// and a sorted index compiled into the executable.
//   pack_store <export folder> <output folder>
// The export is packed only when it matches its own list of files, "<export folder>.sha256"
// (written by the build once the export is complete): a half-written export is refused.
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One exported file on its way into the store. `data` first holds the raw bytes and is later
// replaced by the compressed ones, so `size` and `digest` are taken beforehand and keep describing
// the raw file.
struct Packed {
  std::string key;
  std::vector<std::uint8_t> data;
  std::size_t size = 0;
  std::string digest;
};

// Hashes the buffer in one call and spells each byte as two digits, high half first: 0x3f becomes
// "3f". The digits are lowercase, and main compares the result with the list as plain text, so the
// list must be lowercase too.
std::string sha256_hex(const std::vector<std::uint8_t>& bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

// The list in sha256sum's form: "<digest>  ./<path>", a line that begins with "\" having its
// backslashes and line ends escaped. Keys are "/<path>"; nullopt when a line does not read.
std::optional<std::map<std::string, std::string>> read_list(const fs::path& p) {
  // Binary mode keeps the bytes of the names as written. An unopenable list gives nullopt, while
  // an empty one gives an empty map, against which every file in the export counts as unlisted.
  std::ifstream f(p, std::ios::binary);
  if (!f) return std::nullopt;
  std::map<std::string, std::string> out;
  std::string line;
  while (std::getline(f, line)) {
    bool escaped = !line.empty() && line[0] == '\\';
    if (escaped) line.erase(0, 1);
    // 64 digest characters, two spaces and "./" make 68, so the name starts at index 68. A blank
    // line is too short and rejects the whole list.
    if (line.size() < 68 || line.compare(64, 4, "  ./") != 0) return std::nullopt;
    std::string name;
    for (std::size_t i = 68; i < line.size(); ++i) {
      // In an escaped line the pair backslash, n turns into a line end and a doubled backslash
      // into one: `a\\b\nc` reads as a\b, a line end, then c. Unescaped lines keep their
      // backslashes untouched.
      if (escaped && line[i] == '\\' && i + 1 < line.size()) {
        ++i;
        name += line[i] == 'n' ? '\n' : line[i];
      } else {
        name += line[i];
      }
    }
    // The leading slash gives the same key form that main builds from the folder walk. If a name
    // is listed twice, the later digest wins.
    out["/" + name] = line.substr(0, 64);
  }
  return out;
}

std::vector<std::uint8_t> read_all(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& in) {
  std::size_t out_size = BrotliEncoderMaxCompressedSize(in.size());
  // A bound of zero means the library could not give one. The guess may be too small, in which
  // case the encoder reports failure and the throw below follows.
  if (out_size == 0) out_size = in.size() + 1024;
  std::vector<std::uint8_t> out(out_size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, in.size(),
                             in.data(), &out_size, out.data())) {
    throw std::runtime_error("brotli compression failed");
  }
  // The encoder has overwritten out_size with the length it really used, so the buffer is cut from
  // the worst case down to that.
  out.resize(out_size);
  return out;
}

std::string cpp_string(const std::string& s) {
  std::string out = "\"";
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative, and would
  // print as long octal values instead of three digits.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      // An octal escape ends after three digits, so a digit that follows in the name is not drawn
      // into it. Byte 0xC3 gives \303, and a line end gives \012.
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pack_store <export folder> <output folder>\n";
    return 2;
  }
  fs::path root = argv[1], out = argv[2];
  // An early stop for a wrong or empty folder. This test follows links, so a linked index.html
  // passes here and is refused by the walk below.
  if (!fs::is_regular_file(root / "index.html")) {
    std::cerr << "pack_store: " << (root / "index.html") << " is missing; build the web half first\n";
    return 1;
  }
  // The list first: an export that does not match it is refused before anything is compressed.
  fs::path list_path = root.string() + ".sha256";
  auto list = read_list(list_path);
  if (!list) {
    std::cerr << "pack_store: " << list_path << " is missing or unreadable; the export is not complete, build the web half again\n";
    return 1;
  }
  std::vector<std::string> faults;
  // Reads `faults` at the time of the call, so it serves both rounds: the comparison of names and,
  // later, that of digests. Its result is the exit code.
  auto refuse = [&] {
    std::cerr << "pack_store: the export does not match " << list_path << "; build the web half again\n";
    for (auto& f : faults) std::cerr << "  " << f << "\n";
    return 1;
  };

  // Keys from the paths as they stand: a link is never followed, so it cannot pose as its target.
  std::vector<std::pair<std::string, fs::path>> files;
  // Filled during the walk so that listed files absent from the folder can be found afterwards.
  // Together the two checks require the folder and the list to hold exactly the same keys.
  std::set<std::string> seen;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    auto type = e.symlink_status().type();
    if (type == fs::file_type::directory) continue;
    // For root "web", the file web/js/app.js gets the key "/js/app.js", with forward slashes on
    // any platform.
    std::string key = "/" + e.path().lexically_relative(root).generic_string();
    if (type != fs::file_type::regular) {
      faults.push_back(key + (type == fs::file_type::symlink ? " is a link" : " is not a regular file"));
      continue;
    }
    seen.insert(key);
    if (!list->count(key)) faults.push_back(key + " is not in the list");
    files.emplace_back(key, e.path());
  }
  for (auto& [key, digest] : *list)
    if (!seen.count(key)) faults.push_back(key + " is missing");
  // All name faults are gathered before stopping, so one run reports them together. Past this
  // point each key in `files` is in the list, which is why list->at below cannot throw.
  if (!faults.empty()) return refuse();

  std::vector<std::future<Packed>> reads;
  for (auto& [key, p] : files) {
    // Key and path are copied into the task, so it does not depend on the loop variables.
    reads.push_back(std::async(std::launch::async, [key = key, p = p] {
      Packed k;
      k.key = key;
      // Each file is read once. The bytes hashed here are the same ones compressed later, so a
      // change on disk in between cannot reach the store.
      k.data = read_all(p);
      k.size = k.data.size();
      k.digest = sha256_hex(k.data);
      return k;
    }));
  }
  std::vector<Packed> packed;
  for (auto& j : reads) packed.push_back(j.get());
  for (auto& k : packed)
    if (list->at(k.key) != k.digest) faults.push_back(k.key + " differs from the list");
  if (!faults.empty()) return refuse();

  std::vector<std::future<void>> jobs;
  // Each task rewrites its own element through a reference, so `packed` must not grow or be
  // reordered until the loop below has waited for all of them. get() also passes on an exception
  // from compress.
  for (auto& k : packed) jobs.push_back(std::async(std::launch::async, [&k] { k.data = compress(k.data); }));
  for (auto& j : jobs) j.get();
  // Must come before the writing, which fixes the offsets in this order. It also makes the output
  // independent of the order in which the folder was walked.
  std::sort(packed.begin(), packed.end(), [](auto& a, auto& b) { return a.key < b.key; });

  fs::create_directories(out);
  std::ofstream blob(out / "store.bin", std::ios::binary);
  std::ostringstream index;
  index << "// Generated by pack_store.\n#include \"framework/store.hpp\"\n\n"
        << "extern \"C\" const unsigned char velk_store_blob[];\n"
        << "extern \"C\" const unsigned char velk_store_blob_end[];\n\n"
        << "namespace {\nconstexpr velk::fw::StoreEntry kEntries[] = {\n";
  // `offset` is where the next file starts in the blob. Two files compressed to 100 and 40 bytes
  // get offsets 0 and 100, and the final 140 is the compressed total printed at the end.
  std::size_t offset = 0, raw_total = 0;
  for (auto& k : packed) {
    blob.write(reinterpret_cast<const char*>(k.data.data()), static_cast<std::streamsize>(k.data.size()));
    // The order of the fields is key, offset, compressed size, raw size, and has to agree with
    // StoreEntry, since the generated initializer is positional.
    index << "    {" << cpp_string(k.key) << ", " << offset << "u, " << k.data.size() << "u, " << k.size << "u},\n";
    offset += k.data.size();
    raw_total += k.size;
  }
  // The generated accessor gets the blob's length by subtracting the two labels that store_blob.S
  // defines, so the symbol names must stay the same in both outputs.
  index << "};\n}  // namespace\n\n"
        << "const velk::fw::FrontendStore& velk::fw::FrontendStore::embedded() {\n"
        << "  static const FrontendStore store(kEntries, {velk_store_blob, static_cast<std::size_t>(velk_store_blob_end - velk_store_blob)});\n"
        << "  return store;\n}\n";
  std::ofstream(out / "store_index.cpp") << index.str();
  // The absolute path lets the assembler find store.bin from any working directory. The zero byte
  // comes after the end label and so is not counted in the blob; the last section marks the object
  // as not needing an executable stack.
  std::ofstream(out / "store_blob.S")
      << "  .section .rodata\n  .global velk_store_blob\n  .global velk_store_blob_end\n  .balign 16\n"
      << "velk_store_blob:\n  .incbin \"" << fs::absolute(out / "store.bin").string() << "\"\n"
      << "velk_store_blob_end:\n  .byte 0\n  .section .note.GNU-stack,\"\",@progbits\n";
  std::cout << "pack_store: " << packed.size() << " files, " << raw_total << " bytes -> " << offset
            << " bytes compressed\n";
  return 0;
}
